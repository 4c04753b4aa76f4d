#pragma once
// Asks for consent until the player gives it: when the main menu starts it shows the privacy
// panel unless "privacy" holds the stored consent (1). Closing the panel asks again next start.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class PrivacyPrompt : public engine::Script {
 public:
  engine::ObjectRef Privacy_Panel;

  void onCreate() override;

  static void describe(engine::TypeBuilder<PrivacyPrompt>& t) { t.field("Privacy_Panel", &PrivacyPrompt::Privacy_Panel); }
};

}  // namespace stopline
