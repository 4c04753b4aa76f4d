#pragma once
// Runs the app-services dependency check on its first frame. The check completes on the
// app-services SDK's own thread; the start-up does not wait for it.
#include <memory>
#include <mutex>
#include <string>

#include "platform/appservices/app_services.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class Firebasesetup : public engine::Script {
 public:
  // The default app, empty until the check succeeds. The check's continuation writes it from
  // another thread, so it is guarded; the guarded slot is shared with the continuation, which
  // may still run after the splash scene (and this script) is gone.
  class AppSlot {
   public:
    void store(std::shared_ptr<const appservices::App> app) {
      std::lock_guard lock(mutex_);
      app_ = std::move(app);
    }
    std::shared_ptr<const appservices::App> load() const {
      std::lock_guard lock(mutex_);
      return app_;
    }

   private:
    mutable std::mutex mutex_;
    std::shared_ptr<const appservices::App> app_;
  };
  std::shared_ptr<AppSlot> app = std::make_shared<AppSlot>();

  void onFirstFrame() override;

  // The app's name, "" while there is none (for scenarios and tools; nothing in the game reads it).
  std::string appName() const {
    auto a = app->load();
    return a ? a->name : std::string();
  }

  static void describe(engine::TypeBuilder<Firebasesetup>& t) {
    t.property("app", &Firebasesetup::appName, &Firebasesetup::refuseApp);
  }

 private:
  // The app comes from the dependency check, never from scene data.
  void refuseApp(std::string);
};

}  // namespace stopline
