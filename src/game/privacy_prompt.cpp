/*
 * Shows the panel on creation for any stored value but 1; it stores nothing itself.
 */
#include "game/privacy_prompt.h"

#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"

namespace stopline {

void PrivacyPrompt::onCreate() {
  if (engine().prefs().getInt("privacy") != 1) Privacy_Panel->setActive(true);
}

STOPLINE_REGISTER_SCRIPT(PrivacyPrompt)

}  // namespace stopline
