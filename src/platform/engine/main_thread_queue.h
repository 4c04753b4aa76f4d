#pragma once
// Callbacks raised on other threads (ad SDK, app services, app state) wait here until the
// frame loop runs them on the main thread, in the order they were posted.
#include <functional>
#include <mutex>
#include <vector>

namespace stopline::engine {

class MainThreadQueue {
 public:
  using Callback = std::function<void()>;

  // Thread-safe; may be called from any thread, also from inside a running callback.
  void post(Callback callback) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(callback));
  }

  // Main thread only: takes every callback posted so far, in order. Callbacks posted while
  // these run wait for the next take.
  std::vector<Callback> take() {
    std::lock_guard lock(mutex_);
    std::vector<Callback> out;
    out.swap(pending_);
    return out;
  }

  bool empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
  }

  void clear() {
    std::lock_guard lock(mutex_);
    pending_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Callback> pending_;
};

}  // namespace stopline::engine
