#pragma once
// The game scene's HUD rules:
//
//   OnePanelAtATime  of the panels under its object, only the one that came up last shows (a
//                    route's "ALL ABOARD" replaces its "YOUR ROUTE" rather than being drawn
//                    over it); all of them close when one of `closedBy` comes up (a level's
//                    win or lose panel: the objective is over)
//   ScriptedSceneHud hides the driving buttons (`controls`) while a scripted scene has the
//                    view: the drive canvas switched off (a stop, a cut-scene) or the vehicle
//                    in play held still (a loading scene, a stop, the pause); shows them again
//                    after it
//   StartHint        a short line at a level's start that goes by itself after `seconds`
//                    (the vehicle is not held)
#include <string>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/follow_camera.h"

namespace stopline {

class OnePanelAtATime : public engine::Script {
 public:
  engine::Array<engine::ObjectRef> closedBy;

  void onFrame() override;

  static void describe(engine::TypeBuilder<OnePanelAtATime>& t) { t.field("closedBy", &OnePanelAtATime::closedBy); }

 private:
  std::vector<const engine::Object*> shown_;  // the panels up at the last frame
};

class ScriptedSceneHud : public engine::Script {
 public:
  engine::ObjectRef driving;   // the drive canvas
  engine::ObjectRef vehicles;  // the vehicle in play is the first active one under it
  engine::Array<engine::ObjectRef> controls;

  bool scripted() const { return scripted_; }

  void onFrame() override;

  static void describe(engine::TypeBuilder<ScriptedSceneHud>& t) {
    t.field("driving", &ScriptedSceneHud::driving)
        .field("vehicles", &ScriptedSceneHud::vehicles)
        .field("controls", &ScriptedSceneHud::controls)
        .readOnly("scripted", &ScriptedSceneHud::scripted);
  }

 private:
  engine::Ref<vehicle::VehicleController> inPlay_;  // kept while it stays active
  vehicle::VehicleSearch search_;
  bool scripted_ = false;
};

class StartHint : public engine::Script {
 public:
  engine::Ref<engine::Text> text;
  float seconds = 5;  // real seconds it stays up

  // Shows `line` for `seconds`.
  void show(const std::string& line);
  void onFrame() override;

  static void describe(engine::TypeBuilder<StartHint>& t) {
    t.field("text", &StartHint::text).field("seconds", &StartHint::seconds);
  }

 private:
  double shownAt_ = 0;
};

}  // namespace stopline
