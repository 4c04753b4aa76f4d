// The seven moments of a script across a hierarchy: creation and activation top-down,
// deactivation bottom-up, first frame before every frame, the snapshot rule for what starts
// during a phase, and deferred destruction.
#include <cstdlib>
#include <memory>
#include <ostream>

#include "platform/engine/engine.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Object;
using engine::ObjectRef;
using engine::Ref;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests here share one pattern: make() builds an object, record() puts a Recorder on it that
// writes "Name.moment" lines to the journal, enter() brings a root into the world and frame() runs
// one frame. Each journal.take() hands back only what was written since the previous take, so the
// order of the calls is part of each expectation.
class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, NestedObjectsRunTheirMomentsInHierarchyOrder) {
  // Root
  //  ├─ Left
  //  │   └─ LeftLeaf
  //  └─ Right        (starts inactive)
  //      └─ RightLeaf
  Object& root = make("Root");
  Object& left = make("Left", root);
  Object& leftLeaf = make("LeftLeaf", left);
  Object& right = make("Right", root);
  Object& rightLeaf = make("RightLeaf", right);
  // Switched off before entering the world, so RightLeaf, though on itself, is inactive through
  // its parent and neither of them is created by enter().
  right.setActive(false);
  for (Object* o : {&root, &left, &leftLeaf, &right, &rightLeaf}) record(*o);

  enter(root);
  // Each object gets both creation and activation before its children get either; it is not one
  // pass of creations followed by one of activations.
  EXPECT_THAT(journal.take(), ElementsAre("Root.create", "Root.activate", "Left.create", "Left.activate",
                                          "LeftLeaf.create", "LeftLeaf.activate"));

  frame();
  EXPECT_THAT(journal.take(),
              ElementsAre("Root.first", "Left.first", "LeftLeaf.first",  //
                          "Root.frame", "Left.frame", "LeftLeaf.frame",  //
                          "Root.gui", "Left.gui", "LeftLeaf.gui"));

  // An object that starts inactive is created at its first activation.
  right.setActive(true);
  // These run inside setActive, with no frame in between. The first-frame moment stays owed until
  // the next frame().
  EXPECT_THAT(journal.take(), ElementsAre("Right.create", "Right.activate", "RightLeaf.create", "RightLeaf.activate"));

  root.setActive(false);
  // Children go before their parent, but siblings keep their order: the Left branch comes before
  // the Right one, so this is not simply activation reversed.
  EXPECT_THAT(journal.take(), ElementsAre("LeftLeaf.deactivate", "Left.deactivate", "RightLeaf.deactivate",
                                          "Right.deactivate", "Root.deactivate"));
  frame();
  EXPECT_THAT(journal.take(), IsEmpty());

  // Creation and the first frame run once; activation each time.
  root.setActive(true);
  EXPECT_THAT(journal.take(), ElementsAre("Root.activate", "Left.activate", "LeftLeaf.activate", "Right.activate",
                                          "RightLeaf.activate"));
  frame();
  // Right was switched off again before any frame ran, so its first-frame moment is still due
  // here. Root and the Left branch had theirs earlier and go straight to the every-frame phase.
  EXPECT_THAT(journal.take(), ElementsAre("Right.first", "RightLeaf.first",  //
                                          "Root.frame", "Left.frame", "LeftLeaf.frame", "Right.frame",
                                          "RightLeaf.frame",  //
                                          "Root.gui", "Left.gui", "LeftLeaf.gui", "Right.gui", "RightLeaf.gui"));
}

TEST_F(LifecycleTest, AnObjectSwitchedOffInsideItsParentKeepsItsOwnStateWhenTheParentToggles) {
  Object& root = make("Root");
  Object& child = make("Child", root);
  record(root);
  record(child);
  enter(root);
  frame();
  // Drops the entries from entering and the first frame, so that the lists below hold only what
  // the toggles cause.
  journal.take();

  child.setActive(false);
  EXPECT_THAT(journal.take(), ElementsAre("Child.deactivate"));
  root.setActive(false);
  // Child is already inactive, so it does not get a second deactivation along with its parent.
  EXPECT_THAT(journal.take(), ElementsAre("Root.deactivate"));
  root.setActive(true);
  EXPECT_THAT(journal.take(), ElementsAre("Root.activate"));
  EXPECT_FALSE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
}

// What is switched on during a phase starts in a later phase: its first frame comes in the
// next frame's first-frame phase, and it gets no every-frame call before that.
struct SwitchedOnDuring {
  const char* moment;
  bool fromFirstFrame;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// in place of its raw bytes.
void PrintTo(const SwitchedOnDuring& c, std::ostream* os) { *os << c.moment; }

class SnapshotTest : public LifecycleTest, public ::testing::WithParamInterface<SwitchedOnDuring> {};

TEST_P(SnapshotTest, AnObjectSwitchedOnDuringAFrameStartsInTheNextFrame) {
  Object& a = make("A");
  Object& b = make("B");
  b.setActive(false);
  Recorder& ra = record(a);
  record(b);
  auto switchOn = [&] { b.setActive(true); };
  (GetParam().fromFirstFrame ? ra.onFirstFrameDo : ra.onFrameDo) = switchOn;
  // A enters before B, so A's handlers run first in each phase and the switch happens before B's
  // turn would come.
  enter(a);
  enter(b);
  journal.take();

  frame();
  // The two lists differ only in where B's creation and activation fall: inside the phase whose
  // hook ran. In both, B gets neither a first-frame nor an every-frame call, and no gui call
  // either.
  if (GetParam().fromFirstFrame)
    EXPECT_THAT(journal.take(), ElementsAre("A.first", "B.create", "B.activate", "A.frame", "A.gui"));
  else
    EXPECT_THAT(journal.take(), ElementsAre("A.first", "A.frame", "B.create", "B.activate", "A.gui"));

  // A hook on the every-frame moment runs again here, but B is already active, so setActive(true)
  // adds nothing to the journal.
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("B.first", "A.frame", "B.frame", "A.gui", "B.gui"));
}

// The generator supplies names without spaces, because a GoogleTest name may hold only letters,
// digits and underscores, which rules out the text in moment.
INSTANTIATE_TEST_SUITE_P(Moments, SnapshotTest,
                         ::testing::Values(SwitchedOnDuring{"first frame", true}, SwitchedOnDuring{"every frame", false}),
                         [](const auto& info) { return info.param.fromFirstFrame ? "FirstFrame" : "EveryFrame"; });

TEST_F(LifecycleTest, AnObjectSwitchedOnByAUiEventStartsInThatSameFrame) {
  // The UI phase comes before the first-frame phase.
  Object& panel = make("Panel");
  panel.setActive(false);
  record(panel);
  enter(panel);
  // Queuing does not run the event; Panel stays off until frame() reaches its UI phase.
  eng().queueUiEvent([&] { panel.setActive(true); });
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("Panel.create", "Panel.activate", "Panel.first", "Panel.frame", "Panel.gui"));
}

TEST_F(LifecycleTest, AnObjectSwitchedOffDuringAFrameMissesTheRestOfIt) {
  Object& a = make("A");
  Object& b = make("B");
  Recorder& ra = record(a);
  record(b);
  enter(a);
  enter(b);
  frame();
  journal.take();

  // B was active when the frame began, yet it gets no B.frame: its state is checked again just
  // before its turn. Compare the destroyed object in the next test, which stays active and
  // finishes its frame.
  ra.onFrameDo = [&] { b.setActive(false); };
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("A.frame", "B.deactivate", "A.gui"));
}

TEST_F(LifecycleTest, AnObjectDestroyedMidFrameStaysUntilTheEndOfTheFrame) {
  Object& a = make("A");
  Object& doomed = make("Doomed");
  Object& leaf = make("Leaf", doomed);
  Object& c = make("C");
  Recorder& ra = record(a);
  Recorder& rDoomed = record(doomed);
  Recorder& rLeaf = record(leaf);
  Recorder& rc = record(c);
  for (Object* o : {&a, &doomed, &c}) enter(*o);
  journal.take();

  ObjectRef doomedRef = doomed.ref();
  ObjectRef leafRef = leaf.ref();
  Ref<Recorder> doomedScript(rDoomed);
  Ref<Recorder> leafScript(rLeaf);
  // Copied while the recorders still exist, because rDoomed and rLeaf dangle once the frame has
  // destroyed them.
  const std::vector<uint32_t> releasedSlots{rDoomed.slotIndex(), rLeaf.slotIndex()};

  // A runs before Doomed and C after it, so the request is already pending when Doomed's own
  // handler runs and when C looks at the result.
  ra.onFrameDo = [&] { eng().destroy(doomed); };
  bool seenDuringFrame = false;
  rc.onFrameDo = [&] {
    // The handles are tested first, so the short-circuit keeps doomedRef from being dereferenced
    // if it were empty. Until the end of the frame the handles hold, the object reports itself as
    // pending, and a lookup by path still finds its child.
    seenDuringFrame = doomedRef && leafRef && doomedScript && doomedRef->pendingDestroy() &&
                      eng().findByPath("Doomed/Leaf") == &leaf;
  };

  frame();
  EXPECT_TRUE(seenDuringFrame);
  // Its handlers of this frame still ran (they were in the snapshot), then it was deactivated
  // bottom-up at the end of the frame.
  EXPECT_THAT(journal.take(), ElementsAre("A.first", "Doomed.first", "Leaf.first", "C.first",  //
                                          "A.frame", "Doomed.frame", "Leaf.frame", "C.frame",  //
                                          "A.gui", "Doomed.gui", "Leaf.gui", "C.gui",          //
                                          "Leaf.deactivate", "Doomed.deactivate"));
  EXPECT_FALSE(doomedRef);
  // Only Doomed was passed to destroy(); its child and the scripts on both objects go with it.
  EXPECT_FALSE(leafRef);
  EXPECT_FALSE(doomedScript);
  EXPECT_FALSE(leafScript);
  EXPECT_EQ(eng().findByPath("Doomed"), nullptr);
  EXPECT_THROW(*doomedRef, engine::MissingReference);
  EXPECT_THROW(doomedScript->name(), engine::MissingReference);

  // A's hook would pass the destroyed Doomed to destroy() again in the next frame, so it has to be
  // cleared before frame() runs.
  ra.onFrameDo = nullptr;
  rc.onFrameDo = nullptr;
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("A.frame", "C.frame", "A.gui", "C.gui"));

  // New objects reuse the freed slots; the old handles stay empty.
  Object& fresh = make("Fresh");
  Recorder& rFresh = record(fresh);
  enter(fresh);
  // Two slots were freed, and either is accepted, so the test does not depend on the order in
  // which the scripts were released.
  EXPECT_THAT(releasedSlots, Contains(rFresh.slotIndex()));
  EXPECT_FALSE(doomedScript);
  EXPECT_FALSE(leafScript);
  EXPECT_FALSE(doomedRef);
  EXPECT_TRUE(Ref<Recorder>(rFresh));
}

TEST_F(LifecycleTest, DestructionsRequestedByDeactivationHandlersGoInTheSamePass) {
  Object& first = make("First");
  Object& second = make("Second");
  Recorder& rFirst = record(first);
  record(second);
  enter(first);
  enter(second);
  frame();
  journal.take();

  // This hook runs inside the destruction pass at the end of the frame, so the pass must also pick
  // up requests added while it is working. Otherwise Second would survive until the next frame.
  rFirst.onDeactivateDo = [&] { eng().destroy(second); };
  ObjectRef secondRef = second.ref();
  eng().destroy(first);
  EXPECT_THAT(journal.take(), IsEmpty());  // deferred
  frame();
  // Both objects still get their full frame, although First was marked before it began. Second is
  // deactivated after First because its request came from First's handler.
  EXPECT_THAT(journal.take(), ElementsAre("First.frame", "Second.frame", "First.gui", "Second.gui",
                                          "First.deactivate", "Second.deactivate"));
  EXPECT_FALSE(secondRef);
  EXPECT_TRUE(eng().roots().empty());
}

TEST_F(LifecycleTest, DestroyingAnInactiveOrDormantObjectRunsNoHandlers) {
  Object& inactive = make("Inactive");
  inactive.setActive(false);
  record(inactive);
  // Entering the world while inactive creates nothing, so there is no activation for the
  // destruction to undo.
  enter(inactive);
  Object& dormant = make("Dormant");  // never entered the world
  record(dormant);
  ObjectRef inactiveRef = inactive.ref(), dormantRef = dormant.ref();

  eng().destroy(inactive);
  eng().destroy(dormant);
  eng().destroy(dormant);  // twice is once
  frame();
  EXPECT_THAT(journal.take(), IsEmpty());
  EXPECT_FALSE(inactiveRef);
  EXPECT_FALSE(dormantRef);
}

TEST_F(LifecycleTest, DestroyingAChildDetachesItFromItsParent) {
  Object& parent = make("Parent");
  Object& a = make("A", parent);
  Object& b = make("B", parent);
  enter(parent);
  eng().destroy(a);
  frame();
  // The reads below need exactly one child left. B moves from index 1 to index 0, and index 1 is
  // now out of range.
  ASSERT_EQ(parent.childCount(), 1u);
  EXPECT_EQ(&parent.child(0), &b);
  EXPECT_THROW(parent.child(1), engine::IndexOutOfRange);
}

TEST_F(LifecycleTest, AScriptAddedToALiveObjectStartsAtOnceWhenTheObjectIsActive) {
  Object& active = make("Active");
  Object& inactive = make("Inactive");
  inactive.setActive(false);
  enter(active);
  enter(inactive);

  // The object is already in the world here, so creation and activation run inside record()
  // itself, without waiting for a frame.
  record(active);
  EXPECT_THAT(journal.take(), ElementsAre("Active.create", "Active.activate"));
  record(inactive);
  EXPECT_THAT(journal.take(), IsEmpty());
  inactive.setActive(true);
  EXPECT_THAT(journal.take(), ElementsAre("Inactive.create", "Inactive.activate"));
}

TEST_F(LifecycleTest, ADisabledScriptIsCreatedButNotActivatedUntilEnabled) {
  Object& o = make("Panel");
  Recorder& r = record(o);
  r.setEnabled(false);
  enter(o);
  // Creation depends only on the object being active; activation also needs the script to be
  // enabled.
  EXPECT_THAT(journal.take(), ElementsAre("Panel.create"));
  frame();
  EXPECT_THAT(journal.take(), IsEmpty());

  r.setEnabled(true);
  EXPECT_THAT(journal.take(), ElementsAre("Panel.activate"));
  frame();
  // The first-frame moment was not used up by the frame that ran while the script was disabled. It
  // comes in the first frame after activation.
  EXPECT_THAT(journal.take(), ElementsAre("Panel.first", "Panel.frame", "Panel.gui"));

  r.setEnabled(false);
  EXPECT_THAT(journal.take(), ElementsAre("Panel.deactivate"));
  EXPECT_FALSE(r.isActiveAndEnabled());
  frame();
  EXPECT_THAT(journal.take(), IsEmpty());

  // Enabling a script on an inactive object waits for the object.
  o.setActive(false);
  r.setEnabled(true);
  EXPECT_THAT(journal.take(), IsEmpty());
  o.setActive(true);
  // Both conditions hold only now, so activation follows. Creation is not repeated, as the script
  // went through it on entering.
  EXPECT_THAT(journal.take(), ElementsAre("Panel.activate"));
}

TEST_F(LifecycleTest, ASwitchedOffHandlerStopsTheRestOfActivation) {
  // A creation handler that switches its own object off: activation does not follow.
  Object& root = make("Root");
  Object& child = make("Child", root);
  Recorder& rRoot = record(root);
  record(child);
  // The hook runs between Root's creation and its activation, so the engine has to look at the
  // active state again after each creation handler. Child is not even created, since its parent is
  // off by then.
  rRoot.onCreateDo = [&] { root.setActive(false); };
  enter(root);
  EXPECT_THAT(journal.take(), ElementsAre("Root.create"));
  root.setActive(true);
  // Root continues where it stopped: it was already created, so the hook does not run a second
  // time, and Child now gets both its moments.
  EXPECT_THAT(journal.take(), ElementsAre("Root.activate", "Child.create", "Child.activate"));
}

TEST_F(LifecycleTest, FindFirstGivesTheFirstActiveInstanceInHierarchyOrder) {
  Object& off = make("Off");
  off.setActive(false);
  Recorder& rOff = record(off);
  Object& holder = make("Holder");
  Object& inner = make("Inner", holder);
  Recorder& rInner = record(inner);
  Object& later = make("Later");
  record(later);
  for (Object* o : {&off, &holder, &later}) enter(*o);

  EXPECT_EQ(eng().findFirst<Recorder>(), &rInner);
  // Off comes first in the hierarchy, yet Inner is returned: an active instance wins even when
  // inactive ones are allowed. Inactive ones count only when no active one is left, as in the last
  // lookup below.
  EXPECT_EQ(eng().findFirst<Recorder>(/*activeOnly=*/false), &rInner);
  holder.setActive(false);
  // Inner is still on itself but inactive through Holder, so the search passes over it.
  EXPECT_EQ(eng().findFirst<Recorder>(), later.getComponent<Recorder>());
  later.setActive(false);
  EXPECT_EQ(eng().findFirst<Recorder>(), nullptr);
  EXPECT_EQ(eng().findFirst<Recorder>(/*activeOnly=*/false), &rOff);

  EXPECT_EQ(eng().findByPath("Holder/Inner"), &inner);
  EXPECT_EQ(eng().findByPath("Holder/Missing"), nullptr);
  EXPECT_EQ(inner.path(), "Holder/Inner");
}

// A marker template: a root with a child, a script on each.
class MarkerTemplate : public engine::Template {
 public:
  // The journal is kept by reference and must outlive the template. The name set here is the one
  // the resource lookup uses.
  explicit MarkerTemplate(Journal& journal) : journal_(journal) { name = "Marker"; }
  // Builds a fresh pair of objects on each call and returns the root. It does not bring them into
  // the world; activation is left to instantiate() or to the parent's entry. Being const does not
  // stop it from handing journal_ on for writing, since the member is a reference.
  Object& build(engine::Engine& engine, Object* parent) const override {
    Object& root = engine.createObject("Marker", parent);
    Object& flag = engine.createObject("Flag", &root);
    flag.localPosition = {0, 2, 0};
    root.addComponent<Recorder>(journal_);
    flag.addComponent<Recorder>(journal_);
    return root;
  }

 private:
  Journal& journal_;
};

TEST_F(LifecycleTest, ATemplateCopyIsLiveAtOnceAtItsPose) {
  eng().addResource(std::make_shared<MarkerTemplate>(journal));
  auto marker = eng().resource<engine::Template>("Marker");
  // The template is dereferenced below, so a failed lookup has to end the test here.
  ASSERT_TRUE(marker);
  EXPECT_EQ(eng().resource<engine::Template>("Nothing"), nullptr);

  Object& level = make("Level");
  level.localPosition = {100, 0, 0};
  enter(level);
  // The pose is given in world space even with a parent: Level stands at x = 100 and the copy
  // still ends up at x = 10, which makes its local x -90. The heading of 90 turns about y, so Flag
  // stays 2 above the root.
  Object& copy = eng().instantiate(*marker, &level, {10, 0, 5}, engine::Quat::fromEuler({0, 90, 0}));
  EXPECT_THAT(journal.take(), ElementsAre("Marker.create", "Marker.activate", "Flag.create", "Flag.activate"));
  EXPECT_EQ(copy.parent(), &level);
  EXPECT_NEAR(copy.position().x, 10, 1e-4);
  EXPECT_NEAR(copy.position().z, 5, 1e-4);
  EXPECT_NEAR(copy.eulerAngles().y, 90, 1e-3);
  EXPECT_NEAR(copy.child(0).position().y, 2, 1e-4);

  // Under a parent that is not in the world yet, the copy waits for its parent.
  Object& shelf = make("Shelf");
  eng().instantiate(*marker, &shelf, {}, {});
  EXPECT_THAT(journal.take(), IsEmpty());
  enter(shelf);
  EXPECT_THAT(journal.take(), ElementsAre("Marker.create", "Marker.activate", "Flag.create", "Flag.activate"));
}

TEST_F(LifecycleTest, ReparentingChangesActivityAndKeepsTheWorldPose) {
  Object& shown = make("Shown");
  Object& hidden = make("Hidden");
  hidden.setActive(false);
  hidden.localPosition = {5, 0, 0};
  Object& item = make("Item", shown);
  item.localPosition = {1, 0, 0};
  record(item);
  enter(shown);
  enter(hidden);
  journal.take();

  item.setParent(&hidden);
  EXPECT_THAT(journal.take(), ElementsAre("Item.deactivate"));
  EXPECT_NEAR(item.position().x, 1, 1e-5);
  // The world x of 1 is kept under a parent at x = 5, so the local x becomes 1 - 5 = -4.
  EXPECT_NEAR(item.localPosition->x, -4, 1e-5);
  item.setParent(nullptr);
  // At the top level Item depends only on its own state, which was never switched off. It is
  // activated again without a second creation.
  EXPECT_THAT(journal.take(), ElementsAre("Item.activate"));
  EXPECT_EQ(item.path(), "Item");
}

// The game quits with its last scene still loaded: the engine goes last, at exit, and releases
// what is left without touching anything already gone (the sanitizer build checks this).
TEST_F(LifecycleTest, ObjectsStillAliveAtExitAreReleasedCleanly) {
  // The block runs in a child process, so std::exit ends that process and not the test run. It
  // destroys static objects without unwinding the block or the fixture, which is how the scene
  // comes to be still loaded when the engine goes.
  EXPECT_EXIT(
      {
        Object& o = make("Left");
        record(make("Over", o));
        enter(o);
        frame();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace stopline::test
