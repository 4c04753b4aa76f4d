/*
 * Runs each dependency check on its own thread: the thread waits until checks are not held, runs
 * the continuation with the status taken at the start, then counts itself completed. The mutex
 * guards the hold flag, the thread list and the last thread id, while the status and the counters
 * are atomics. Destruction releases held checks, then joins them.
 */
#include "platform/appservices/app_services.h"

#include <array>
#include <exception>
#include <string_view>

#include "platform/engine/log.h"

namespace stopline::appservices {

std::string statusName(DependencyStatus status) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "Available",           "UnavailableDisabled", "UnavailableInvalid",        "UnavailableMissing",
      "UnavailablePermission", "UnavailableUpdating", "UnavailableUpdaterequired", "UnavailableOther",
  };
  auto value = static_cast<int>(status);
  if (value >= 0 && value < static_cast<int>(kNames.size())) return std::string(kNames[value]);
  return std::to_string(value);
}

AppServices::AppServices() : app_(std::make_shared<const App>()) {}

AppServices::~AppServices() {
  // Must come first: a held check never finishes, so joining it would block for ever.
  releaseChecks();
  waitForChecks();
}

void AppServices::checkAndFixDependenciesAsync(Continuation continuation) {
  // Read on the caller's thread, so a later setCheckStatus() does not change a check already
  // started.
  auto status = static_cast<DependencyStatus>(status_.load());
  started_.fetch_add(1);
  std::lock_guard lock(mutex_);
  threads_.emplace_back([this, status, continuation = std::move(continuation)] {
    {
      std::unique_lock wait(mutex_);
      released_.wait(wait, [this] { return !held_; });
    }
    // A continuation that throws must not take the process down from a foreign thread.
    try {
      if (continuation) continuation(status);
    } catch (const std::exception& e) {
      engine::log::errorf("App services: the dependency check's continuation failed: {}", e.what());
    }
    {
      std::lock_guard done(mutex_);
      lastThread_ = std::this_thread::get_id();
    }
    completed_.fetch_add(1);
  });
}

void AppServices::holdChecks() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void AppServices::releaseChecks() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

std::thread::id AppServices::lastCheckThread() const {
  std::lock_guard lock(mutex_);
  return lastThread_;
}

void AppServices::waitForChecks() {
  // Checks started by continuations while this waits are waited for too.
  while (true) {
    // The list is taken under the lock but joined outside it, because each check needs the same
    // mutex to finish.
    std::vector<std::thread> running;
    {
      std::lock_guard lock(mutex_);
      running.swap(threads_);
    }
    if (running.empty()) return;
    for (auto& t : running)
      if (t.joinable()) t.join();
  }
}

}  // namespace stopline::appservices
