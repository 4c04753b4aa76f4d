/*
 * Runs the HUD by polling. Each script compares the scene, or the real-time clock, with what it
 * remembered and acts on the difference. Panels and scripted scenes need no call into this code,
 * as being switched on or off is enough; only the start hint has to be told, through show().
 */
#include "game/hud_panels.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/vehicle/follow_camera.h"

namespace stopline {

void OnePanelAtATime::onFrame() {
  for (long long i = 0; i < static_cast<long long>(closedBy.size()); ++i) {
    const engine::Object* closer = closedBy[i].get();
    if (!closer || !closer->activeInHierarchy()) continue;
    for (std::size_t p = 0; p < object().childCount(); ++p) object().child(p).setActive(false);
    shown_.clear();
    return;
  }
  std::vector<const engine::Object*> up;
  const engine::Object* newest = nullptr;
  for (std::size_t i = 0; i < object().childCount(); ++i) {
    const engine::Object& panel = object().child(i);
    if (!panel.activeSelf()) continue;
    up.push_back(&panel);
    // If two panels come up in the same frame, the one later in child order wins.
    if (std::find(shown_.begin(), shown_.end(), &panel) == shown_.end()) newest = &panel;
  }
  if (newest && up.size() > 1) {
    for (std::size_t i = 0; i < object().childCount(); ++i)
      if (&object().child(i) != newest) object().child(i).setActive(false);
    up = {newest};
  }
  // Closed panels must drop out of this list. If B replaces A, only B is remembered, so A counts
  // as new when it is switched on again.
  shown_ = std::move(up);
}

void ScriptedSceneHud::onFrame() {
  bool scripted = driving && !driving->activeInHierarchy();
  if (auto* v = vehicle::vehicleToFollow(inPlay_, vehicles, search_))
    if (auto* body = v->object().getComponent<engine::RigidBody>(); body && body->isKinematic) scripted = true;
  // Controls are touched only when the state flips, so switches made elsewhere in between stand.
  if (scripted == scripted_) return;
  scripted_ = scripted;
  for (long long i = 0; i < static_cast<long long>(controls.size()); ++i)
    if (engine::Object* c = controls[i].get()) c->setActive(!scripted);
}

void StartHint::show(const std::string& line) {
  if (auto* t = text.get()) t->text = line;
  object().setActive(true);
  shownAt_ = engine().time().realTime;
}

void StartHint::onFrame() {
  if (engine().time().realTime - shownAt_ >= seconds) object().setActive(false);
}

STOPLINE_REGISTER_SCRIPT(OnePanelAtATime)
STOPLINE_REGISTER_SCRIPT(ScriptedSceneHud)
STOPLINE_REGISTER_SCRIPT(StartHint)

}  // namespace stopline
