#pragma once
// Timed sequences: C++20 coroutines polled by the engine on the main thread, once per frame,
// after the every-frame handlers. A sequence waits with
//   co_await waitSeconds(s);      // game time: scaled, frozen while the time scale is 0
//   co_await waitRealSeconds(s);  // real time, unaffected by the time scale
//   co_await nextFrame();         // the next frame
// Starting one (Script::startSequence) runs its first steps at once, up to the first wait.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace stopline::engine {

struct Wake {
  enum class Kind { NextFrame, GameTime, RealTime };
  Kind kind = Kind::NextFrame;
  double at = 0;           // game or real seconds since start
  uint64_t afterFrame = 0;  // never wakes in the frame the wait began in
};

class Sequence {
 public:
  struct promise_type {
    Wake wake;
    std::exception_ptr error;

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  explicit operator bool() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  // Runs to the next wait; rethrows what the step threw.
  void resume() {
    handle_.resume();
    if (auto e = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(e);
  }
  const Wake& wake() const { return handle_.promise().wake; }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
double gameTimeNow();
double realTimeNow();
uint64_t frameNow();

struct WaitAwaiter {
  Wake wake;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept { h.promise().wake = wake; }
  void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter waitSeconds(double seconds) {
  return {{Wake::Kind::GameTime, detail::gameTimeNow() + seconds, detail::frameNow()}};
}
inline detail::WaitAwaiter waitRealSeconds(double seconds) {
  return {{Wake::Kind::RealTime, detail::realTimeNow() + seconds, detail::frameNow()}};
}
inline detail::WaitAwaiter nextFrame() { return {{Wake::Kind::NextFrame, 0, detail::frameNow()}}; }

}  // namespace stopline::engine
