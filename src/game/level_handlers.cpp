/*
 * Takes a mode's level from its first frame to the win panel's buttons. The level index comes from
 * prefs and the vehicle from the selection in GlobalScript; the handler switches the level on and
 * moves the vehicle to its start. One base class does this for the four modes and reads their
 * differences from a constant table row. What the next scene needs goes back through prefs, and
 * the win summary asks the handler for its play time.
 */
#include "game/level_handlers.h"

#include <string>

#include "core/coins.h"
#include <fmt/format.h>

#include "core/global_script.h"
#include "game/game_play_manager.h"
#include "game/hud_panels.h"
#include "missions/game_levels_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"

namespace stopline {

// The three flags are positional: parking, taxi, carDriving. Handlers keep a reference to their
// row, not a copy.
const LevelHandlerKind BusDrivingLevelManager::Kind{"busnextbutton", false, false, false, 1, "levelselect"};
const LevelHandlerKind BusParkingLvlHandler::Kind{"busparkingnextbutton", true, false, false, 2, "BusPLevelSelect"};
const LevelHandlerKind CarDrivingLvlsHandler::Kind{"nextbutton", false, true, true, 3, "CarDlevelselect"};
const LevelHandlerKind CarParkingLvlsHandler::Kind{"nextbuttonparking", true, true, false, 4, "CarPlevelselect"};

engine::Ref<BusDrivingLevelManager> BusDrivingLevelManager::Instance;

void ModeLevelHandler::onFirstFrame() {
  startedAt_ = engine().time().time;
  if (kind_.parking) LifeLine->setActive(true);
  const long long stored = engine().prefs().getInt(kind_.currentLevelKey);
  // After the mode's last level is won the key points one past it: that last level is played
  // again (a key that was never meant for this list is kept inside it the same way).
  long long index = stored;
  // With 10 levels a stored 10 becomes 9 and a stored -2 becomes 0. The lower bound is applied
  // last, so an empty list gives 0, not -1. The key itself is not rewritten.
  if (index >= levels.length()) index = levels.length() - 1;
  if (index < 0) index = 0;
  if (index != stored)
    engine::log::infof("{} on '{}': \"{}\" is {}, past this mode's {} levels; level {} is played", typeName(),
                       object().path(), kind_.currentLevelKey, stored, levels.size(), index);
  levelIndex = static_cast<std::int32_t>(index);
  if (NextButton) NextButton->setActive(!playingLastLevel());
  levels[levelIndex]->setActive(true);
  // Must be set before Active_Player(), which copies its position and rotation to the vehicle.
  PlayerPos = levels[levelIndex]->child(0).ref();
  Active_Player();
  // A level may say what it wants in its own words; otherwise the mode's line is said.
  const LevelObjects* own = levels[levelIndex]->getComponent<LevelObjects>();
  const std::string& line = own && !own->hint.empty() ? own->hint : hintText;
  if (hint && !line.empty())
    if (auto* h = hint->getComponent<StartHint>()) h->show(line);
}

void ModeLevelHandler::onFrame() {
  if (kind_.parking) Lifelinetext->text = std::to_string(engine().prefs().getInt("lifeline"));
}

void ModeLevelHandler::Active_Player() {
  // The second level of the car driving mode uses vehicles[4] whatever the player selected.
  // Reordering the vehicle list changes which car that is.
  if (kind_.carDriving && levelIndex == 1) {
    engine::log::trace("1");
    engine::Object& car = *vehicles[4];
    car.setPosition(PlayerPos->position());
    car.setRotation(PlayerPos->rotation());
    return;
  }
  // The selection indexes the list directly: a selection of 2 moves vehicles[2]. The vehicle is
  // only placed here, not switched on.
  const long long selected = kind_.taxi ? GlobalScript::Selected_Taxi : GlobalScript::Selected_Bus;
  engine::Object& vehicle = *vehicles[selected];
  vehicle.setPosition(PlayerPos->position());
  vehicle.setRotation(PlayerPos->rotation());
}

void ModeLevelHandler::nextbutton() {
  // Written before the load, so the next scene can tell which mode was played.
  engine().prefs().setInt("panelonnxt", kind_.menuCode);
  winPanel->setActive(false);
  engine().loadScene(1);
}

void ModeLevelHandler::HomeButton() {
  auto& prefs = engine().prefs();
  // The stored number counts from one: leaving index 2 writes 3. It goes to the level-select key,
  // not to the key onFirstFrame() reads.
  prefs.setInt(kind_.levelSelectKey, levelIndex + 1);
  // Home and Replay each add a fixed 200. WinSummary::coins only sets the number displayed, so
  // change them together.
  addCoins(prefs, 200);
  // The controller's home sequence, run as this handler's own.
  startSequence("HomeInterstitial", GamePlayManager::live().HomeInterstitial());
}

void ModeLevelHandler::Replay() {
  engine().loadScene("GameScene");  // takes effect after this frame: the coins are written first
  auto& prefs = engine().prefs();
  addCoins(prefs, 200);
}

double ModeLevelHandler::playTime() const { return started() ? engine().time().time - startedAt_ : 0; }

std::string minutesAndSeconds(double seconds) {
  // The comparisons turn NaN, negative and huge values into 0 before the cast, which is undefined
  // for a value the integer can't hold. Fractions are cut: 67.9 gives "1:07". There is no hours
  // part, so 3600 gives "60:00".
  const long long whole = seconds > 0 && seconds < 1e9 ? static_cast<long long>(seconds) : 0;
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

void WinSummary::onActivate() {
  // Without a handler the lives are left out and the time reads 0:00.
  const ModeLevelHandler* h = handler ? handler->getComponent<ModeLevelHandler>() : nullptr;
  if (auto* t = text.get()) {
    std::string line = fmt::format("+{} coins", coins);
    if (h && h->kind().parking) {
      const long long lives = engine().prefs().getInt("lifeline");
      line += fmt::format("   {} {} left", lives, lives == 1 ? "life" : "lives");
    }
    t->text = line;
  }
  if (auto* t = time.get()) t->text = "TIME " + minutesAndSeconds(h ? h->playTime() : 0);
}

void BusDrivingLevelManager::BackButton() { engine().loadScene("Main Menu"); }
void BusDrivingLevelManager::LastLevel() { engine().loadScene("Main Menu"); }

STOPLINE_REGISTER_SCRIPT(BusDrivingLevelManager)
STOPLINE_REGISTER_SCRIPT(BusParkingLvlHandler)
STOPLINE_REGISTER_SCRIPT(CarDrivingLvlsHandler)
STOPLINE_REGISTER_SCRIPT(CarParkingLvlsHandler)
STOPLINE_REGISTER_SCRIPT(WinSummary)

}  // namespace stopline
