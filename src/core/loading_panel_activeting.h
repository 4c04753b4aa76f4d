#pragma once
// Switches a panel on whenever its own object is switched on.
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class LoadingPanelActiveting : public engine::Script {
 public:
  engine::ObjectRef Panel;

  void onActivate() override;

  static void describe(engine::TypeBuilder<LoadingPanelActiveting>& t) {
    t.field("Panel", &LoadingPanelActiveting::Panel);
  }
};

}  // namespace stopline
