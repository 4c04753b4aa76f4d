#include "menu/level_selection.h"

#include "ads/ads_manager.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"

namespace stopline {

using Step = LevelListKind::Step;

const LevelListKind BusDrivingLvLselection::Kind{
    "UnlockLevel1",
    false,
    {{Step::Kind::Key, "busnextbutton"}, {Step::Kind::PanelOff}, {Step::Kind::LoadingPanelOn}},
    "MainMenu",
};

const LevelListKind BusParkingLvlSelection::Kind{
    "UnlockLevel2",
    false,
    {{Step::Kind::Key, "lifeline", true, 3},
     {Step::Kind::Key, "busparkingnextbutton"},
     {Step::Kind::PanelOff},
     {Step::Kind::LoadingPanelOn}},
    "Main Menu",
};

// The car-driving list stays up under its loading panel.
const LevelListKind CarDLvlSelection::Kind{
    "UnlockLevel3",
    true,
    {{Step::Kind::LoadingPanelOn}, {Step::Kind::Key, "as"}, {Step::Kind::Key, "nextbutton"}},
    "MainMenu",
};

const LevelListKind CarParkingLevelSelection::Kind{
    "UnlockLevel4",
    false,
    {{Step::Kind::Key, "nextbuttonparking"}, {Step::Kind::PanelOff}, {Step::Kind::LoadingPanelOn}},
    "Main Menu",
};

// Levels 0 to the unlock value become playable; the scene starts with every button hidden and
// disabled and every lock shown, and nothing here locks a level again. An unlock value at or
// past the last level (the last level won) opens the whole list and stops there.
void LevelSelection::onFirstFrame() {
  openReached();
  if (kind_.logUnlock) engine::log::tracef("unlock{}", engine().prefs().getInt(kind_.unlockKey));
}

void LevelSelection::onFrame() {
  if (engine().prefs().getInt(kind_.unlockKey) != opened_) openReached();
}

void LevelSelection::openReached() {
  const long long unlocked = engine().prefs().getInt(kind_.unlockKey);
  opened_ = unlocked;
  for (long long i = 0; i <= unlocked && i < levels.length(); ++i) {
    Lock_Images[i]->setActive(false);
    levels[i]->setActive(true);
    engine::Button* button = levels[i]->getComponent<engine::Button>();
    if (!button) throw engine::MissingReference("levels (the level's button)");
    button->setEnabled(true);
  }
  for (long long i = 0; i < UnlockButtons.length(); ++i)
    if (UnlockButtons[i]) UnlockButtons[i]->setActive(i == unlocked + 1);
}

void LevelSelection::OpenLevel(int a) {
  // The game scene plays the level stored here and indexes its per-level content with it, so a
  // button bound to a level this list does not have must not get that far.
  if (a < 0 || a >= levels.length()) {
    engine::log::errorf("{} on '{}': there is no level {} in this list ({} levels), no level is opened", typeName(),
                        object().path(), a, levels.size());
    return;
  }
  // One choice, one load: a second press while the game scene is on its way changes nothing.
  if (loading_) {
    engine::log::infof("{} on '{}': the game scene is already loading, level {} is not opened", typeName(),
                       object().path(), a);
    return;
  }
  auto& prefs = engine().prefs();
  for (const Step& step : kind_.openSteps) {
    switch (step.kind) {
      case Step::Kind::Key: prefs.setInt(step.key, step.usesValue ? step.value : a); break;
      case Step::Kind::PanelOff: levelPanel->setActive(false); break;
      case Step::Kind::LoadingPanelOn: LoadingPanelOn->setActive(true); break;
    }
  }
  loading_ = true;
  startSequence("Loading", Loading());
  engine().time().timeScale = 1;
}

engine::Sequence LevelSelection::Loading() {
  // The banner is the ad manager's business: without one the level still loads.
  engine().guard(this, "sequence Loading", [] { AdsManager::live().showAdMobRectangleBannerBottomLeft(); });
  co_await engine::waitSeconds(4.5);
  async = engine().loadSceneInBackground(2);
  if (!async) co_return;  // not in the scene list: the engine has said so
  async->setAllowSceneActivation(false);
  while (true) {
    if (async->isDone()) co_return;
    LoadingSldr->setValue(async->progress());
    // With the gate closed the load holds at exactly 0.9: ready, waiting to be let in.
    if (async->progress() == 0.9f) {
      LoadingSldr->setValue(1);
      async->setAllowSceneActivation(true);
    }
    co_await engine::nextFrame();
  }
}

void LevelSelection::back() { engine().loadScene(kind_.backScene); }

STOPLINE_REGISTER_SCRIPT(BusDrivingLvLselection)
STOPLINE_REGISTER_SCRIPT(BusParkingLvlSelection)
STOPLINE_REGISTER_SCRIPT(CarDLvlSelection)
STOPLINE_REGISTER_SCRIPT(CarParkingLevelSelection)

}  // namespace stopline
