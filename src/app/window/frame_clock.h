#pragma once
// Real time to engine frames: the engine steps in fixed frames of `step` seconds, as many as
// the real time that passed holds; a long stall (a dragged window, a breakpoint) counts as at
// most `maxElapsed`, so the game never races to catch up. What is left over waits for the
// next display frame.
#include <algorithm>

namespace stopline::window {

class FrameClock {
 public:
  explicit FrameClock(double step = 1.0 / 60.0, double maxElapsed = 0.25) : step_(step), maxElapsed_(maxElapsed) {}

  // Real seconds since the last call; returns how many engine frames to run now.
  int advance(double elapsed) {
    if (!(elapsed > 0)) elapsed = 0;  // also NaN
    backlog_ += std::min(elapsed, maxElapsed_);
    int frames = 0;
    while (backlog_ + 1e-9 >= step_) {
      backlog_ -= step_;
      ++frames;
    }
    if (backlog_ < 0) backlog_ = 0;
    return frames;
  }

  double step() const { return step_; }
  double backlog() const { return backlog_; }

 private:
  double step_;
  double maxElapsed_;
  double backlog_ = 0;
};

}  // namespace stopline::window
