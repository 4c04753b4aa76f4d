/*
 * Starts the dependency check and returns at once; the check's continuation later puts the default
 * app into the shared slot.
 */
#include "core/firebase_setup.h"

#include <stdexcept>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace stopline {

void Firebasesetup::onFirstFrame() {
  auto* services = engine().service<appservices::AppServices>();
  if (!services) {
    engine::log::error("Firebasesetup: there are no app services, the dependency check is not run");
    return;
  }
  // Runs on the check's thread: it touches only the shared app slot and the log.
  services->checkAndFixDependenciesAsync([services, slot = app](appservices::DependencyStatus status) {
    // Any other status leaves the slot empty, so appName() goes on returning an empty string.
    if (status == appservices::DependencyStatus::Available)
      slot->store(services->defaultApp());
    else
      engine::log::errorf("Could not resolve all Firebase dependencies: {0}", appservices::statusName(status));
  });
}

// Setter of the "app" property; it throws whatever the value, leaving the slot untouched.
void Firebasesetup::refuseApp(std::string) {
  throw std::invalid_argument("app is set by the dependency check, not by the scene");
}

STOPLINE_REGISTER_SCRIPT(Firebasesetup)

}  // namespace stopline
