#pragma once
// A button's way to show or hide a panel that no game script switches: put an ObjectSwitch on
// the button's object, set its Target, and bind the button to SwitchOn, SwitchOff or Toggle.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline::engine {

class ObjectSwitch : public Script {
 public:
  ObjectRef Target;

  void SwitchOn() { Target->setActive(true); }
  void SwitchOff() { Target->setActive(false); }
  void Toggle() { Target->setActive(!Target->activeInHierarchy()); }

  static void describe(TypeBuilder<ObjectSwitch>& t) {
    t.field("Target", &ObjectSwitch::Target)
        .op("SwitchOn", &ObjectSwitch::SwitchOn)
        .op("SwitchOff", &ObjectSwitch::SwitchOff)
        .op("Toggle", &ObjectSwitch::Toggle);
  }
};

// One object with a variant per source: child i of this object is active exactly while
// `sources[i]` is active in the hierarchy, checked when this object is switched on and every
// frame. A scene file must give it as many sources as children; the loader refuses a miscount.
class ActiveVariant : public Script {
 public:
  Array<ObjectRef> sources;

  void onActivate() override { sync(); }
  void onFrame() override { sync(); }

  static void describe(TypeBuilder<ActiveVariant>& t) { t.field("sources", &ActiveVariant::sources).check(checkCounts); }
  static std::vector<std::string> checkCounts(const WrittenComponent& c);

 private:
  void sync();
};

}  // namespace stopline::engine
