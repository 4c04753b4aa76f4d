// One frame, every phase: the order docs/engine.md gives, recorded call by call.
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Engine;
using engine::Object;
using engine::Sequence;
using ::testing::ElementsAre;

// Adds nothing to the base fixture and only gives these tests a suite name of their own.
class FrameOrderTest : public EngineTest {};

// Records nothing until it is resumed, so its one entry marks the place of the sequence phase.
Sequence resumeNextFrame(Journal& journal) {
  co_await engine::nextFrame();
  journal.add("sequence resumed");
}

TEST_F(FrameOrderTest, EveryPhaseRunsInItsPlace) {
  // Scene "One": Stage (with a child Doomed) and a Car, and Late, which starts inactive.
  // Scene "Two": Next.
  eng().setSceneList({
      {"One", {}, [this](Engine& e) {
         Object& stage = e.createObject("Stage");
         stage.addComponent<Recorder>(journal);
         e.createObject("Doomed", &stage).addComponent<Recorder>(journal);
         Object& late = e.createObject("Late");
         // Switched off before the script is added, so the script is not created yet. The first
         // journal has no entry for Late.
         late.setActive(false);
         late.addComponent<Recorder>(journal);
         e.createObject("Car").addComponent<Recorder>(journal);
       }},
      {"Two", {}, [this](Engine& e) { e.createObject("Next").addComponent<Recorder>(journal); }},
  });
  eng().loadFirstScene();
  EXPECT_THAT(journal.take(), ElementsAre("Stage.create", "Stage.activate", "Doomed.create", "Doomed.activate",
                                          "Car.create", "Car.activate"));

  // These references stay usable until scene "One" is replaced at the end of the second frame
  // below. The system added later captures two of them, and its `contact` flag keeps it from using
  // them after that.
  Object& stage = *eng().findByPath("Stage");
  Object& car = *eng().findByPath("Car");
  Object& late = *eng().findByPath("Late");
  auto& stageScript = *stage.getComponent<Recorder>();

  // Frame 1 prepares frame 2: Late is switched on during the every-frame phase, a sequence
  // waits for the next frame, a delayed call is due at once.
  stageScript.onFrameDo = [&] {
    // Creation and activation run inside this call, between "Stage.frame" and "Doomed.frame". Late
    // gets no frame or GUI step in this frame, and its first-frame step comes in the next.
    late.setActive(true);
    stageScript.startSequence("NextFrame", resumeNextFrame(journal));
    // Even with a delay of 0 the call waits for the next frame, so it is absent from the first
    // frame's journal.
    stageScript.invoke("Later", 0, [this] { journal.add("delayed call"); });
    // The replacement handler takes over from the next frame, so the destruction and the scene
    // change are requested only in the frame that checks every phase.
    stageScript.onFrameDo = [&] {
      journal.add("stage frame: destroy Doomed, load Two");
      eng().destroy(*eng().findByPath("Stage/Doomed"));
      eng().loadScene("Two");
    };
  };
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("Stage.first", "Doomed.first", "Car.first",  //
                                          "Stage.frame", "Late.create", "Late.activate", "Doomed.frame", "Car.frame",
                                          "Stage.gui", "Doomed.gui", "Car.gui"));

  // Posted and queued between frames, these two wait for the frame below. There they run ahead of
  // the physics step, in this order.
  eng().mainThread().post([this] { journal.add("main-thread callback"); });
  eng().queueUiEvent([this] { journal.add("UI event"); });
  bool contact = true;
  eng().addSystem(Engine::Phase::Physics, [this, &car, &stage, &contact](Engine& e) {
    journal.add("physics step");
    // exchange returns the old value and leaves false, so the contact is raised on the first step
    // only. Both objects get their trigger entry after the step, Stage first.
    if (std::exchange(contact, false)) e.raiseTriggerEntry(car, stage);
  });
  eng().addSystem(Engine::Phase::LateFrame, [this](Engine&) { journal.add("late system"); });
  eng().addSystem(Engine::Phase::EndOfFrame, [this](Engine&) { journal.add("end-of-frame system"); });

  frame();
  // Doomed is destroyed in the frame step of Stage but still gets its own frame and GUI steps. It
  // is deactivated at the end, before the old scene goes, and so does not appear again among that
  // scene's deactivations.
  EXPECT_THAT(journal.take(),
              ElementsAre("main-thread callback",                       // (2)
                          "UI event",                                   // (3)
                          "physics step",                               // (4)
                          "Stage.trigger(Car)", "Car.trigger(Stage)",   // (4) after the step
                          "Late.first",                                 // (5)
                          "Stage.frame", "stage frame: destroy Doomed, load Two",
                          "Doomed.frame", "Late.frame", "Car.frame",    // (6)
                          "sequence resumed", "delayed call",           // (7)
                          "late system",                                // (8)
                          "Stage.gui", "Doomed.gui", "Late.gui", "Car.gui",  // (9)
                          "end-of-frame system",                        // (10)
                          "Doomed.deactivate",                          // destructions
                          "Stage.deactivate", "Late.deactivate", "Car.deactivate",  // old scene
                          "Next.create", "Next.activate"));             // new scene
  EXPECT_EQ(eng().activeSceneName(), "Two");
  EXPECT_EQ(eng().activeSceneIndex(), 1);

  // The systems are still registered after the scene change. The contact, the posted callback and
  // the UI event were used up in the frame before, so none of them returns.
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("physics step", "Next.first", "Next.frame", "late system", "Next.gui",
                                          "end-of-frame system"));
}

TEST_F(FrameOrderTest, TheGuiPassHoldsTheLabelsOfThisFrameOnly) {
  Object& overlay = make("Fps");
  Recorder& r = record(overlay);
  int drawn = 0;
  r.onGuiDo = [&] { ++drawn; };
  enter(overlay);
  // Inherits the recorder's constructors, so addComponent can pass the journal and a name, and
  // replaces the GUI step with one that draws a label.
  struct Label : Recorder {
    using Recorder::Recorder;
    void onGui(engine::Gui& gui) override { gui.label({10, 10, 200, 40}, "60 FPS", {}); }
  };
  overlay.addComponent<Label>(journal, "Label");
  frame();
  ASSERT_EQ(eng().gui().labels().size(), 1u);
  EXPECT_EQ(eng().gui().labels()[0].text, "60 FPS");
  frame();
  EXPECT_EQ(eng().gui().labels().size(), 1u);  // not two: each pass starts empty
  overlay.setActive(false);
  frame();
  EXPECT_TRUE(eng().gui().labels().empty());
  // Three frames ran, but the overlay was off in the last, so the GUI step was called twice.
  EXPECT_EQ(drawn, 2);
}

// The store commits last: what every phase of a frame wrote is one save, made before the next
// frame begins (a win's unlock and coins, written by different phases, land together).
TEST_F(FrameOrderTest, TheStoreSavesEveryChangeOfAFrameTogetherAtItsEnd) {
  // mkdtemp needs a writable path ending in six X characters and replaces them in place, so
  // `folder` holds the real name afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "stopline-frame-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(folder.data()));
  eng().setPrefs(engine::PreferenceStore::open(std::filesystem::path(folder) / "prefs.db"));
  Object& o = make("Level");
  record(o).onFrameDo = [&] { eng().prefs().setInt("UnlockLevel2", 1); };
  std::size_t waitingAtEndOfFrame = 0;
  std::int64_t savesAtEndOfFrame = -1;
  eng().addSystem(Engine::Phase::EndOfFrame, [&](Engine& e) {
    // Written in the last phase a system can join, and it still goes into the same save as the
    // unlock from the script's frame step. Seen from here two changes are waiting and nothing has
    // been saved.
    e.prefs().setInt("CoinNo", 700);
    waitingAtEndOfFrame = e.prefs().unsaved();
    savesAtEndOfFrame = e.prefs().saveNumber();
  });
  enter(o);
  frame();
  EXPECT_EQ(waitingAtEndOfFrame, 2u);
  EXPECT_EQ(savesAtEndOfFrame, 0);
  EXPECT_EQ(eng().prefs().saveNumber(), 1);  // one save for both
  EXPECT_EQ(eng().prefs().unsaved(), 0u);
  // The script and the system write the same values again. Unchanged values do not count as
  // changes, so the save number stays at 1.
  frame();
  EXPECT_EQ(eng().prefs().saveNumber(), 1);  // nothing changed: no save
  eng().reset();
  std::filesystem::remove_all(folder);
}

TEST_F(FrameOrderTest, TimeAdvancesFirstWithTheTimeScale) {
  // A reference to the engine's live time, so the checks at the end read the totals after all
  // three frames.
  const engine::Time& t = eng().time();
  float seenDelta = -1;
  Object& o = make("Clock");
  record(o).onFrameDo = [&] { seenDelta = eng().time().deltaTime; };
  enter(o);

  // Each frame lasts 0.5 s of real time, at scales 1, 0.5 and 0. Game time is 0.5 + 0.25 + 0 =
  // 0.75, while real time is 1.5 and the frame count still rises with game time frozen.
  frame(0.5);
  EXPECT_FLOAT_EQ(seenDelta, 0.5f);
  eng().time().timeScale = 0.5f;
  frame(0.5);
  EXPECT_FLOAT_EQ(seenDelta, 0.25f);
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 0.5f);
  eng().time().timeScale = 0;
  frame(0.5);
  EXPECT_FLOAT_EQ(seenDelta, 0);
  EXPECT_DOUBLE_EQ(t.time, 0.75);
  EXPECT_DOUBLE_EQ(t.realTime, 1.5);
  EXPECT_EQ(t.frameCount, 3u);
}

TEST_F(FrameOrderTest, PhysicsStepsAtTheFixedStepOfGameTime) {
  int steps = 0;
  eng().addSystem(Engine::Phase::Physics, [&](Engine&) { ++steps; });
  // Time short of a whole step is carried over: 0.5 s gives two steps, the first 0.125 s none, and
  // the second completes a third. These values are exact in binary, so rounding cannot shift a
  // step.
  eng().time().fixedDeltaTime = 0.25f;
  frame(0.5);
  EXPECT_EQ(steps, 2);
  frame(0.125);
  EXPECT_EQ(steps, 2);
  frame(0.125);
  EXPECT_EQ(steps, 3);
  eng().time().timeScale = 0;  // frozen game time: no steps
  frame(1);
  EXPECT_EQ(steps, 3);
}

TEST_F(FrameOrderTest, CallbacksPostedWhileTheQueueRunsWaitForTheNextFrame) {
  auto& queue = eng().mainThread();
  queue.post([&] {
    journal.add("first");
    queue.post([&] { journal.add("posted by first"); });
  });
  // A callback that throws costs only itself: its error is logged and the next one in the queue
  // still runs.
  queue.post([&] { throw std::runtime_error("boom"); });
  queue.post([&] { journal.add("after the one that threw"); });
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("first", "after the one that threw"));
  EXPECT_THAT(errors(), ElementsAre("main-thread callback: boom"));
  // The nested callback runs now. Had it run in the frame that posted it, a callback that keeps
  // posting itself could hold that frame forever.
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("posted by first"));
}

}  // namespace
}  // namespace stopline::test
