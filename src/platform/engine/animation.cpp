/*
 * Plays keyframes onto an object's local pose. installAnimation() collects the controllers in an
 * engine service and adds a physics system that calls advance() on them in each fixed step;
 * advance() moves the playhead, and apply() turns it into a position and a rotation.
 */
#include "platform/engine/animation.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"

namespace stopline::engine {

float AnimationController::length() const { return times.empty() ? 0 : times[static_cast<long long>(times.size()) - 1]; }

void AnimationController::advance(float dt) {
  bool playing = enabled() && object().live() && object().activeInHierarchy();
  // The first playing step shows the start pose and adds no time. `restart_` catches a controller
  // switched off and on between two steps, which `playing_` alone would miss.
  if (playing && (!playing_ || restart_)) {
    playhead_ = 0;
    restart_ = false;
    apply();
  } else if (playing && !times.empty()) {
    float len = length();
    playhead_ += dt * speed;
    // With a length of 2, a playhead of 2.1 wraps to 0.1 when looping and stays at 2 otherwise.
    if (loop && len > 0) {
      while (playhead_ > len) playhead_ -= len;
    } else {
      playhead_ = std::min(playhead_, len);
    }
    apply();
  }
  playing_ = playing;
}

void AnimationController::apply() {
  const long long n = static_cast<long long>(times.size());
  if (n == 0) return;
  // The key at or before the playhead, and how far towards the next one.
  long long i = 0;
  while (i + 1 < n && times[i + 1] <= playhead_) ++i;
  float f = 0;
  if (i + 1 < n) {
    // With keys at 1 and 3 and the playhead at 2, f is 0.5; before the first key the clamp holds
    // it at 0.
    float span = times[i + 1] - times[i];
    f = span > 0 ? std::clamp((playhead_ - times[i]) / span, 0.0f, 1.0f) : 1;
  }
  long long j = std::min(i + 1, n - 1);
  Object& o = object();
  if (static_cast<long long>(positions.size()) >= n) {
    const Vec3& a = positions[i];
    const Vec3& b = positions[j];
    o.localPosition = a + (b - a) * f;
  }
  if (static_cast<long long>(rotations.size()) >= n) {
    Quat a = Quat::fromEuler(rotations[i]);
    Quat b = Quat::fromEuler(rotations[j]);
    // Normalised interpolation along the shorter way round.
    float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    // q and -q are the same rotation, so flipping b's sign picks the shorter arc.
    float s = d < 0 ? -1.0f : 1.0f;
    Quat q{a.w + (s * b.w - a.w) * f, a.x + (s * b.x - a.x) * f, a.y + (s * b.y - a.y) * f, a.z + (s * b.z - a.z) * f};
    o.localRotation = q.normalized();
  }
}

namespace {
struct Animations {
  std::vector<Ref<AnimationController>> controllers;
};
}  // namespace

void installAnimation(Engine& engine) {
  // A second install would advance every controller twice per step.
  if (engine.service<Animations>()) return;
  auto animations = std::make_shared<Animations>();
  Animations& a = *animations;
  engine.setService(animations);
  engine.forEachObject([&](Object& o) {
    for (auto* c : o.getComponents<AnimationController>()) a.controllers.emplace_back(c);
  });
  engine.addComponentListener([&a](Component& c) {
    if (auto* ac = dynamic_cast<AnimationController*>(&c)) a.controllers.emplace_back(ac);
  });
  engine.addSystem(Engine::Phase::Physics, [&a](Engine& e) {
    std::erase_if(a.controllers, [](const Ref<AnimationController>& r) { return !r; });
    float dt = e.time().fixedDeltaTime;
    for (auto& r : a.controllers) r->advance(dt);
  });
}

STOPLINE_REGISTER_COMPONENT(AnimationController)

}  // namespace stopline::engine
