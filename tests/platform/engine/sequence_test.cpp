// Timed sequences and delayed calls: waits in game time, real time and frames, who a
// sequence belongs to and what ends it.
#include <ostream>
#include <string>

#include "platform/engine/engine.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Object;
using engine::ObjectRef;
using engine::Sequence;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sequences write to the fixture's journal and scripts to quiet_, so the tests can compare the
// whole journal with exactly the steps they expect.
class SequenceTest : public EngineTest {
 protected:
  // A live object with a recording script; the script's own moments are not journalled here.
  Recorder& scriptOn(const char* name) {
    Object& o = make(name);
    Recorder& r = o.addComponent<Recorder>(quiet_);
    enter(o);
    return r;
  }
  Journal quiet_;
};

// The name is taken by value because the coroutine outlives the call that made it; a reference to
// the caller's temporary string would dangle after the first wait. The journal is held by
// reference and has to outlive the sequence.
Sequence steps(Journal& journal, std::string name) {
  journal.add(name + " 1");
  co_await engine::nextFrame();
  journal.add(name + " 2");
  co_await engine::nextFrame();
  journal.add(name + " 3");
}

// A negative length skips that wait, so (1.0, -1) tests game time alone and (-1, 1.0) real time
// alone. With both given, the real wait would begin only after the game wait is over.
Sequence waits(Journal& journal, double gameSeconds, double realSeconds) {
  journal.add("started");
  if (gameSeconds >= 0) {
    co_await engine::waitSeconds(gameSeconds);
    journal.add("game wait over");
  }
  if (realSeconds >= 0) {
    co_await engine::waitRealSeconds(realSeconds);
    journal.add("real wait over");
  }
}

TEST_F(SequenceTest, TheFirstStepsRunInsideStartThenOneStepPerNextFrame) {
  Recorder& r = scriptOn("Runner");
  r.startSequence("Steps", steps(journal, "steps"));
  EXPECT_THAT(journal.take(), ElementsAre("steps 1"));
  EXPECT_EQ(eng().runningSequences(), 1u);
  r.startSequence("Other", steps(journal, "other"));
  journal.take();
  EXPECT_THAT(eng().runningSequenceNames(), ElementsAre("Steps", "Other"));
  // One call ends both sequences that the script started, and their names are gone at once,
  // without a frame in between.
  eng().stopSequences(r);
  EXPECT_THAT(eng().runningSequenceNames(), IsEmpty());
  r.startSequence("Steps", steps(journal, "steps"));
  EXPECT_THAT(journal.take(), ElementsAre("steps 1"));
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("steps 2"));
  frame();
  // The step that reaches the end of the coroutine also takes the sequence off the running list,
  // in the same frame.
  EXPECT_THAT(journal.take(), ElementsAre("steps 3"));
  EXPECT_EQ(eng().runningSequences(), 0u);
  frame();
  EXPECT_THAT(journal.take(), IsEmpty());
}

TEST_F(SequenceTest, ASequenceStartedDuringAFrameTakesItsNextStepInTheNextFrame) {
  Recorder& r = scriptOn("Runner");
  int fromFrame = 0;
  r.onFrameDo = [&] {
    // The counter lets only the first frame start a sequence. Otherwise the second frame would add
    // another "steps 1" beside the "steps 2" that is expected.
    if (fromFrame++ == 0) r.startSequence("Steps", steps(journal, "steps"));
  };
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("steps 1"));
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("steps 2"));
}

Sequence zeroWait(Journal& journal) {
  journal.add("before");
  co_await engine::waitSeconds(0);
  journal.add("after");
}

TEST_F(SequenceTest, AWaitOfZeroSecondsStillWaitsForTheNextFrame) {
  Recorder& r = scriptOn("Runner");
  r.startSequence("Zero", zeroWait(journal));
  EXPECT_THAT(journal.take(), ElementsAre("before"));
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("after"));
}

// gameWaitEnds says whether a wait of one game second can end at this time scale; at scale 0 no
// game time passes.
struct WaitCase {
  const char* name;
  float timeScale;
  bool gameWaitEnds;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }


class SequenceWaitTest : public SequenceTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SequenceWaitTest, GameSecondsFollowTheTimeScaleRealSecondsDoNot) {
  eng().time().timeScale = GetParam().timeScale;
  Recorder& game = scriptOn("Game");
  Recorder& real = scriptOn("Real");
  // Separate journals let each wait be checked by itself. The sequences hold references to these
  // locals, and both are over by the end of the test, the frozen one thanks to its last 50 frames.
  Journal gameJournal, realJournal;
  game.startSequence("Game", waits(gameJournal, 1.0, -1));
  real.startSequence("Real", waits(realJournal, -1, 1.0));

  // A frame lasts 0.02 s, so 49 of them stop just short of the one-second wait and the next frame
  // completes it.
  frames(49);  // 0.98 s
  EXPECT_THAT(gameJournal.entries(), ElementsAre("started"));
  EXPECT_THAT(realJournal.entries(), ElementsAre("started"));
  frame();  // 1.0 s of real time, 1.0 × time scale of game time
  EXPECT_THAT(realJournal.entries(), ElementsAre("started", "real wait over"));
  if (GetParam().gameWaitEnds)
    EXPECT_THAT(gameJournal.entries(), ElementsAre("started", "game wait over"));
  else
    EXPECT_THAT(gameJournal.entries(), ElementsAre("started"));

  // Ten more real seconds: plenty for a wait that wrongly counts real time to end, while the
  // frozen one must still have only its "started" entry.
  frames(500);
  EXPECT_EQ(gameJournal.entries().size(), GetParam().gameWaitEnds ? 2u : 1u);
  EXPECT_EQ(eng().runningSequences(), GetParam().gameWaitEnds ? 0u : 1u);

  // The frozen wait goes on once time runs again, from where game time stood.
  eng().time().timeScale = 1;
  // 50 frames of 0.02 s make the full second, all of which is still owed because nothing was
  // counted during the freeze. In the Running case the wait ended long ago and the entries stay as
  // they were.
  frames(50);
  EXPECT_THAT(gameJournal.entries(), ElementsAre("started", "game wait over"));
}

INSTANTIATE_TEST_SUITE_P(TimeScales, SequenceWaitTest,
                         ::testing::Values(WaitCase{"Running", 1.0f, true}, WaitCase{"Frozen", 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceTest, GameWaitsCountScaledTime) {
  eng().time().timeScale = 2;
  Recorder& r = scriptOn("Runner");
  r.startSequence("Game", waits(journal, 1.0, -1));
  journal.take();
  // At scale 2 each frame adds 0.04 s of game time, so 24 frames give 0.96 s and the 25th reaches
  // 1.0 s.
  frames(24);  // 0.48 s real, 0.96 s game
  EXPECT_THAT(journal.entries(), IsEmpty());
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("game wait over"));
}

// Who a sequence belongs to decides what ends it.
enum class Ending { DeactivateOwner, DestroyOwner, DeactivateStarter, DestroyStarter, StopSequences };
// The owner is the object the sequence runs on: the starter's own, or the other one when
// startedOnOther is set. goesOn says whether the sequence still reaches its third step.
struct OwnerCase {
  const char* name;
  Ending ending;
  bool startedOnOther;  // started with startSequenceOn(other object)
  bool goesOn;
};
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }


class SequenceOwnerTest : public SequenceTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(SequenceOwnerTest, ASequenceEndsWithItsOwner) {
  const OwnerCase& c = GetParam();
  Recorder& starter = scriptOn("Starter");
  Recorder& other = scriptOn("Other");
  Object& starterObject = starter.object();
  Object& otherObject = other.object();
  // The references are taken before anything is destroyed, because the plain Object& names may not
  // be used after that. A ref to a destroyed object tests false, which the loop at the end relies
  // on.
  ObjectRef starterRef = starterObject.ref(), otherRef = otherObject.ref();
  if (c.startedOnOther)
    starter.startSequenceOn(otherObject, "Steps", steps(journal, "steps"));
  else
    starter.startSequence("Steps", steps(journal, "steps"));
  EXPECT_THAT(journal.take(), ElementsAre("steps 1"));

  switch (c.ending) {
    case Ending::DeactivateOwner: (c.startedOnOther ? otherObject : starterObject).setActive(false); break;
    case Ending::DestroyOwner: eng().destroy(c.startedOnOther ? otherObject : starterObject); break;
    case Ending::DeactivateStarter: starterObject.setActive(false); break;
    case Ending::DestroyStarter: eng().destroy(starterObject); break;
    case Ending::StopSequences: starter.stopSequences(); break;
  }
  // A destroyed object is still there during this frame, and its sequences with it.
  const bool destroyed = c.ending == Ending::DestroyOwner || c.ending == Ending::DestroyStarter;
  // Switching off or stopping ends a sequence at once, so it gets no second step. Destruction
  // waits for the end of the frame, so "steps 2" still appears.
  frame();
  if (c.goesOn || destroyed)
    EXPECT_THAT(journal.take(), ElementsAre("steps 2"));
  else
    EXPECT_THAT(journal.take(), IsEmpty());
  // A sequence that goes on takes its last step in the first of these frames. The second shows
  // that nothing follows.
  frames(2);
  if (c.goesOn)
    EXPECT_THAT(journal.take(), ElementsAre("steps 3"));
  else
    EXPECT_THAT(journal.take(), IsEmpty());
  EXPECT_EQ(eng().runningSequences(), 0u);

  // Switching the owner back on does not bring an ended sequence back.
  for (ObjectRef o : {starterRef, otherRef})
    if (o) o->setActive(true);
  // Two frames would be enough for a revived sequence to show its next step.
  frames(2);
  EXPECT_THAT(journal.take(), IsEmpty());
}

// The last two cases both leave the owner alone and differ only in the starter. A sequence on
// another object outlasts its starter being switched off, but not its starter being destroyed.
INSTANTIATE_TEST_SUITE_P(
    Endings, SequenceOwnerTest,
    ::testing::Values(OwnerCase{"OwnObjectDeactivated", Ending::DeactivateOwner, false, false},
                      OwnerCase{"OwnObjectDestroyed", Ending::DestroyOwner, false, false},
                      OwnerCase{"StopSequences", Ending::StopSequences, false, false},
                      OwnerCase{"OtherObjectDeactivated", Ending::DeactivateOwner, true, false},
                      OwnerCase{"OtherObjectDestroyed", Ending::DestroyOwner, true, false},
                      OwnerCase{"StarterDeactivatedOwnerStaysOn", Ending::DeactivateStarter, true, true},
                      OwnerCase{"StarterDestroyed", Ending::DestroyStarter, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceTest, ASequenceCannotStartOnAnInactiveObject) {
  Recorder& r = scriptOn("Runner");
  Object& off = make("Off", r.object());
  off.setActive(false);
  enter(off);
  // The coroutine is created here but never started. The empty journal shows that creating it runs
  // none of its body, not even the line before its first wait.
  r.startSequenceOn(off, "Steps", steps(journal, "steps"));
  EXPECT_THAT(journal.take(), IsEmpty());
  EXPECT_THAT(errors(), ElementsAre("Recorder on 'Runner': sequence Steps cannot start, because 'Runner/Off' is inactive"));
  EXPECT_EQ(eng().runningSequences(), 0u);
}

// waitFirst chooses where the object is switched off: inside the startSequence call itself, or in
// a later step that the engine resumes during a frame.
Sequence switchesOffItsObject(Journal& journal, ObjectRef self, bool waitFirst) {
  if (waitFirst) co_await engine::nextFrame();
  journal.add("before");
  self->setActive(false);
  // The sequence is ended from within its own running step, so the coroutine has to stay alive
  // until it next waits. Destroying it inside setActive would pull its state away while this line
  // still needs it.
  journal.add("rest of the step");
  co_await engine::nextFrame();
  journal.add("never");
}

class SelfDeactivationTest : public SequenceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SelfDeactivationTest, ASequenceThatSwitchesOffItsOwnObjectFinishesTheStepAndEnds) {
  const bool waitFirst = GetParam();
  Recorder& r = scriptOn("Self");
  r.startSequence("SwitchOff", switchesOffItsObject(journal, r.object().ref(), waitFirst));
  // Without the wait both entries were already written inside startSequence. With it, one frame is
  // needed to get to them.
  if (waitFirst) frame();
  EXPECT_THAT(journal.take(), ElementsAre("before", "rest of the step"));
  EXPECT_FALSE(r.object().activeSelf());
  r.object().setActive(true);
  frames(3);
  EXPECT_THAT(journal.take(), IsEmpty());
  EXPECT_EQ(eng().runningSequences(), 0u);
  EXPECT_THAT(errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Steps, SelfDeactivationTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AfterAWait" : "InTheFirstStep"; });

Sequence startsAnother(Journal& journal, Recorder& r) {
  co_await engine::nextFrame();
  journal.add("outer");
  // The inner sequence runs up to its first wait inside this call, which puts "inner 1" between
  // the two outer entries. Its second step must not come in the same frame, although the engine is
  // stepping sequences at that moment.
  r.startSequence("Inner", steps(journal, "inner"));
  journal.add("outer again");
}

TEST_F(SequenceTest, ASequenceStartedFromASequenceRunsItsFirstStepAtOnceAndTheRestLater) {
  Recorder& r = scriptOn("Runner");
  r.startSequence("Outer", startsAnother(journal, r));
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("outer", "inner 1", "outer again"));
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("inner 2"));
}

TEST_F(SequenceTest, ADelayedCallRunsAfterItsGameSecondsEvenWhenItsObjectIsOff) {
  Recorder& r = scriptOn("Caller");
  r.invoke("Ring", 0.5, [this] { journal.add("ring"); });
  // 24 frames make 0.48 s, just short of the 0.5 s delay, so the object is already off when the
  // 25th frame makes the call due.
  frames(24);
  r.object().setActive(false);
  EXPECT_THAT(journal.take(), IsEmpty());
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("ring"));
  // 30 frames are 0.6 s, longer than the delay, so a call that repeated itself would show up here.
  frames(30);
  EXPECT_THAT(journal.take(), IsEmpty());  // once
}

TEST_F(SequenceTest, ADelayedCallOfZeroSecondsRunsInTheNextFrameNotNow) {
  Recorder& r = scriptOn("Caller");
  r.invoke("Now", 0, [this] { journal.add("call"); });
  EXPECT_THAT(journal.take(), IsEmpty());
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("call"));
}

TEST_F(SequenceTest, ADelayedCallWaitsWhileTimeIsFrozen) {
  Recorder& r = scriptOn("Caller");
  r.invoke("Ring", 0.1, [this] { journal.add("ring"); });
  eng().time().timeScale = 0;
  // Two real seconds pass, twenty times the delay, without bringing the call any closer. Once time
  // runs again it takes the full 5 frames of 0.02 s.
  frames(100);
  EXPECT_THAT(journal.take(), IsEmpty());
  eng().time().timeScale = 1;
  frames(5);
  EXPECT_THAT(journal.take(), ElementsAre("ring"));
}

TEST_F(SequenceTest, ADelayedCallEndsWithItsObjectsDestruction) {
  Recorder& r = scriptOn("Caller");
  r.invoke("Ring", 0.1, [this] { journal.add("ring"); });
  r.stopSequences();  // delayed calls are not sequences
  eng().destroy(r.object());
  // The object goes at the end of the first frame and the call would be due in the fifth, so 20
  // frames leave ample time for a call that wrongly outlived it.
  frames(20);
  EXPECT_THAT(journal.take(), IsEmpty());
}

}  // namespace
}  // namespace stopline::test
