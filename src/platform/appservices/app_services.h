#pragma once
// The app-services SDK stand-in: the dependency check-and-fix and the default app.
//
// A real app-services SDK checks at start-up that the services it needs on the device are
// there (and tries to fix them), which takes a while and completes on one of its own threads.
// This stand-in does the same: each check runs on a thread of its own, owned by the service
// and joined when the service is destroyed, and completes with the status set by
// setCheckStatus() (0, available, unless the runner or a test says otherwise; the headless
// runner's scenario key `app_services: {status: N}`).
//
// The continuation runs on the check's thread, never on the frame loop: it may only touch
// what is safe to touch from another thread (the log, atomics, its own guarded state).
// The engine holds the service: engine().setService(std::make_shared<AppServices>()).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace stopline::appservices {

// What a dependency check completes with. 0 is success; every other value names a failure.
// Values outside this list can be set too (they are reported by their number).
enum class DependencyStatus : int {
  Available = 0,                  // everything is there
  UnavailableDisabled = 1,        // a needed service is switched off on the device
  UnavailableInvalid = 2,         // a needed service is installed but broken
  UnavailableMissing = 3,         // a needed service is not installed
  UnavailablePermission = 4,      // the app may not use a needed service
  UnavailableUpdating = 5,        // a needed service is being updated right now
  UnavailableUpdaterequired = 6,  // a needed service is too old
  UnavailableOther = 7,           // anything else
};

// The status's name, as the SDK reports it: "Available", "UnavailableMissing"...; the number
// as text for a value that names nothing.
std::string statusName(DependencyStatus status);

// The default app: what the game gets once the services are known to be there.
struct App {
  std::string name = "[DEFAULT]";
};

class AppServices {
 public:
  using Continuation = std::function<void(DependencyStatus)>;

  AppServices();
  // Waits for every check still running (their continuations run to the end first).
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  // --- The game's side (any thread) ------------------------------------------------------------

  // Starts a check; `continuation` runs on the check's own thread once it completes.
  void checkAndFixDependenciesAsync(Continuation continuation);
  // The default app; the same handle on every call, for the whole life of the service.
  std::shared_ptr<const App> defaultApp() const { return app_; }

  // --- Settings and driving (runner, tests) ----------------------------------------------------

  // The status the checks started from now on complete with.
  void setCheckStatus(DependencyStatus status) { status_.store(static_cast<int>(status)); }
  void setCheckStatus(int status) { status_.store(status); }
  DependencyStatus checkStatus() const { return static_cast<DependencyStatus>(status_.load()); }
  // Holding keeps every check (started before or after) from completing until released, as a
  // slow device would; by default a check completes as soon as its thread runs. Destroying the
  // service releases what it holds.
  void holdChecks();
  void releaseChecks();

  // Blocks until every check started so far has completed and its continuation has returned
  // (tests, and the headless runner after each frame for runs that repeat exactly). Held
  // checks are waited for until someone releases them; never call it from a continuation.
  void waitForChecks();
  // Checks started so far, and those whose continuation has returned.
  int checksStarted() const { return started_.load(); }
  int checksCompleted() const { return completed_.load(); }
  // The thread the last completed check ran its continuation on.
  std::thread::id lastCheckThread() const;

 private:
  std::shared_ptr<const App> app_;
  std::atomic<int> status_{0};
  std::atomic<int> started_{0};
  std::atomic<int> completed_{0};
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::thread::id lastThread_;
  std::vector<std::thread> threads_;
};

}  // namespace stopline::appservices
