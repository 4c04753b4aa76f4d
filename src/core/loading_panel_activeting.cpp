/*
 * Each activation of the script's object switches Panel on; nothing here switches it off.
 */
#include "core/loading_panel_activeting.h"

namespace stopline {

void LoadingPanelActiveting::onActivate() { Panel->setActive(true); }

STOPLINE_REGISTER_SCRIPT(LoadingPanelActiveting)

}  // namespace stopline
