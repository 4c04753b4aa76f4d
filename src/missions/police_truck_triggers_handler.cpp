/*
 * Runs the prison end of the police mission as a coroutine started by a trigger contact. The
 * marker's tag picks the work: one branch holds car 5 while the doors play, the other stages the
 * ending and then stores progress and coins. Each branch switches its marker off before its first
 * wait, and the steps between the waits run in later frames.
 */
#include "missions/police_truck_triggers_handler.h"

#include "core/coins.h"
#include "game/game_play_manager.h"
#include "missions/police_dala_handler.h"
#include "platform/engine/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"

namespace stopline {

namespace {
void on(engine::ObjectRef& o) { o->setActive(true); }
void off(engine::ObjectRef& o) { o->setActive(false); }


// The nearest controller wins, counting the object itself before its parents; a null start gives
// null.
engine::AnimationController* animationOf(engine::Object* o) {
  for (; o; o = o->parent())
    if (auto* a = o->getComponent<engine::AnimationController>()) return a;
  return nullptr;
}
}  // namespace

// The coroutine outlives this call, so it is given a handle by value, not the reference.
void PoliceTruckTriggersHandler::onTriggerEnter(engine::Object& other) {
  startSequence("prison", prison(other.ref()));
}

engine::Sequence PoliceTruckTriggersHandler::prison(engine::ObjectRef marker) {
  if (!marker) co_return;
  if (marker->tag() == "PrisonDoors") {
    marker->setActive(false);
    engine::rigidBodyOf(policeCar(engine(), 5)).isKinematic = true;
    co_await engine::waitSeconds(1);
    // The doors open from their start: the animation restarted.
    engine::AnimationController* doors = animationOf(marker.get());
    if (!doors) throw engine::ScriptError("the prison doors carry no animation controller");
    doors->setEnabled(false);
    doors->setEnabled(true);
    co_await engine::waitSeconds(1);
    engine::rigidBodyOf(policeCar(engine(), 5)).isKinematic = false;
  }
  // Tested again because the door branch has waited 2 s by now, in which the marker may have gone.
  if (marker && marker->tag() == "PoliceWin") {
    marker->setActive(false);
    off(TouchControlButtons);
    engine::rigidBodyOf(policeCar(engine(), 5)).isKinematic = true;
    off(GamePlayManager::live().CarCam);
    on(andeengCimara);
    on(JailkAndarWalyGhundayJoChalKJailKiTaraJaynGyUnkaParentObject);
    // The waits add up: 6 + 1.5 + 3.5 puts the win panel 11 s after the contact.
    co_await engine::waitSeconds(6);
    on(NawaPadeFinal);
    engine::log::trace("gfdgdfgf");
    co_await engine::waitSeconds(1.5);
    on(GamePlayManager::live().NewLoadingPanel);
    co_await engine::waitSeconds(3.5);
    on(WinPoonel);
    // The police reward advances both keys by one, where the others write the level + 1.
    auto& prefs = engine().prefs();
    const long long next = prefs.getInt("nextbutton"), unlocked = prefs.getInt("UnlockLevel3");
    // With 3 and 3 both keys become 4; with 2 and 5 neither value changes. The coins are paid
    // either way.
    if (next == unlocked) {
      prefs.setInt("UnlockLevel3", unlocked + 1);
      prefs.setInt("nextbutton", prefs.getInt("nextbutton") + 1);
    } else {
      prefs.setInt("UnlockLevel3", unlocked);
    }
    addCoins(prefs, 200);
    off(NawaPadeFinal);
  }
}

void PoliceTruckTriggersHandler::describe(engine::TypeBuilder<PoliceTruckTriggersHandler>& t) {
  using P = PoliceTruckTriggersHandler;
  t.reactsTo({"PrisonDoors", "PoliceWin"});
  t.field("WinPoonel", &P::WinPoonel)
      .field("andeengCimara", &P::andeengCimara)
      .field("NawaPadeFinal", &P::NawaPadeFinal)
      .field("JailkAndarWalyGhundayJoChalKJailKiTaraJaynGyUnkaParentObject",
             &P::JailkAndarWalyGhundayJoChalKJailKiTaraJaynGyUnkaParentObject)
      .field("TouchControlButtons", &P::TouchControlButtons);
}

STOPLINE_REGISTER_SCRIPT(PoliceTruckTriggersHandler)

}  // namespace stopline
