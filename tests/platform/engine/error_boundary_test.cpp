// A reference that is not set stops the handler at the step that uses it: one error line
// naming the script, the handler and the field, and everything else goes on.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <ostream>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Object;
using engine::ObjectRef;
using engine::Sequence;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A script with the kinds of references the game's scripts hold, set (or not) in the scene.
class BoundaryProbe : public Recorder {
 public:
  explicit BoundaryProbe(Journal& journal) : Recorder(journal) {}

  ObjectRef panel;
  engine::Ref<engine::Text> label;
  engine::ResRef<engine::Material> paint;
  engine::Array<ObjectRef> levels;
  engine::Array<int> prices;

  // The entries on both sides of the use show whether the operation was entered and whether it got
  // past the panel.
  void OpenPanel() {
    journal().add("OpenPanel");
    panel->setActive(true);
    journal().add("OpenPanel done");
  }
  void Note() { journal().add("Note"); }

  // The names given here are the ones that appear in the expected error lines, and a button
  // binding refers to an operation by its name. Renaming one means changing the expectations too.
  static void describe(engine::TypeBuilder<BoundaryProbe>& t) {
    t.field("panel", &BoundaryProbe::panel)
        .field("label", &BoundaryProbe::label)
        .field("paint", &BoundaryProbe::paint)
        .field("levels", &BoundaryProbe::levels)
        .field("prices", &BoundaryProbe::prices)
        .op("OpenPanel", &BoundaryProbe::OpenPanel)
        .op("Note", &BoundaryProbe::Note);
  }
};
STOPLINE_REGISTER_SCRIPT(BoundaryProbe)

// The probe sits at "Menu/Probe" next to a bystander that records its moments.
class ErrorBoundaryTest : public EngineTest {
 protected:
  // panel, label and paint stay unset on purpose. levels holds one live reference and one empty
  // one, and prices holds three numbers, so that tests can tell an empty entry from an index
  // outside the list.
  void SetUp() override {
    EngineTest::SetUp();
    menu = &make("Menu");
    probe = &make("Probe", *menu).addComponent<BoundaryProbe>(journal);
    bystander = &make("Bystander");
    record(*bystander);
    Object& level = make("Level1", *menu);
    levelRef = level.ref();
    probe->levels = engine::Array<ObjectRef>{level.ref(), ObjectRef()};
    probe->prices = engine::Array<int>{100, 200, 300};
  }
  // Entering "Menu" brings in its children, the probe among them. Emptying the journal afterwards
  // leaves out the creation and activation entries, so tests see only what follows. Errors raised
  // while entering are not cleared by this.
  void enterAll() {
    enter(*menu);
    enter(*bystander);
    journal.take();
  }

  // Runs `use` inside the given step of the probe and says whether the step went on after it.
  std::function<void()> stepThatUses(std::function<void()> use) {
    // The closure keeps its own copy of `use`, so it can be stored as a handler after this call
    // returns. If `use` throws, the journal entry after it is never made.
    return [this, use] {
      use();
      journal.add("rest of the step");
    };
  }

  Object* menu = nullptr;
  Object* bystander = nullptr;
  BoundaryProbe* probe = nullptr;
  ObjectRef levelRef;
};

// One row of the table below. `use` receives the probe as an argument because the table is built
// before any fixture, and so any probe, exists.
struct BadUse {
  const char* name;
  std::function<void(BoundaryProbe&)> use;
  const char* error;  // what follows "BoundaryProbe on 'Menu/Probe', every frame: "
};
// GoogleTest finds this overload by its name and argument type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const BadUse& c, std::ostream* os) { *os << c.name; }


class BadUseTest : public ErrorBoundaryTest, public ::testing::WithParamInterface<BadUse> {};

TEST_P(BadUseTest, StopsTheHandlerWithOneLineAndTheFrameGoesOn) {
  // The first frame runs without a failing handler and its journal is dropped. That gets the
  // first-frame moments out of the way, so the next frame records only the every-frame and GUI
  // entries.
  enterAll();
  frame();
  journal.take();
  probe->onFrameDo = stepThatUses([this] { GetParam().use(*probe); });

  // The recorder notes "Probe.frame" before the handler body runs. The missing "rest of the step"
  // shows that the handler stopped, while the bystander's frame and both GUI entries show that the
  // rest of the frame went on.
  frame();
  EXPECT_THAT(journal.take(),
              ElementsAre("Probe.frame", "Bystander.frame", "Probe.gui", "Bystander.gui"));
  EXPECT_THAT(errors(), ElementsAre(std::string("BoundaryProbe on 'Menu/Probe', every frame: ") + GetParam().error));

  // The handler is not disabled by its error: it runs (and stops) again the next frame. The
  // same line again is counted, and the count written once the handler no longer fails.
  frame();
  EXPECT_THAT(journal.take(), ::testing::Contains("Probe.frame"));
  EXPECT_EQ(errors().size(), 1u);
  // Without a handler the next frame has no failure, which makes the engine write the pending
  // count. Two failures happened, the first written in full, so the count is 1.
  probe->onFrameDo = nullptr;
  frame();
  EXPECT_THAT(errors(), ElementsAre(std::string("BoundaryProbe on 'Menu/Probe', every frame: ") + GetParam().error,
                                    std::string("BoundaryProbe on 'Menu/Probe', every frame: ") + GetParam().error +
                                        " (again 1 time)"));
}

TEST_F(ErrorBoundaryTest, AnErrorEveryFrameIsOneLineThenItsCountEveryFewSecondsAndWhenItStops) {
  enterAll();
  probe->onFrameDo = [this] { probe->panel->setActive(true); };
  // The panel is unset, so each of these frames fails. After 2 s the interval for writing a count
  // has not passed, and only the first line exists.
  frames(100);  // 2 s at 50 frames a second
  const std::string line = "BoundaryProbe on 'Menu/Probe', every frame: panel is not set (or its object was destroyed)";
  EXPECT_THAT(errors(), ElementsAre(line));
  frames(200);  // on to 6 s: one line with the count so far, about 5 s after the first
  ASSERT_EQ(errors().size(), 2u);
  // Checks that the line is the original one with a count attached and returns the count. The 8
  // skips the characters of " (again ", and stoi stops at the space after the digits.
  auto againOf = [&](const std::string& l) {
    EXPECT_EQ(l.rfind(line + " (again ", 0), 0u) << l;
    return std::stoi(l.substr(line.size() + 8));
  };
  const int first = againOf(errors()[1]);
  // About 5 s at 50 frames a second is 250 repeats. The tolerance allows for the frame on which
  // the interval is found to have passed.
  EXPECT_NEAR(first, 250, 2);
  probe->onFrameDo = nullptr;
  frame();
  ASSERT_EQ(errors().size(), 3u);
  // Of 300 failures the first is written in full, which leaves 299 repeats. If the first count is
  // 250, the one written on stopping must be 49, so a count restarts after it has been written.
  EXPECT_EQ(first + againOf(errors()[2]), 299);  // every repeat of the 300 frames is counted once
  // Another failure later is news again.
  probe->onFrameDo = [this] { probe->panel->setActive(true); };
  // The quiet frame ended the previous run of failures, so the same text is written in full again
  // rather than counted.
  frame();
  EXPECT_EQ(errors().back(), line);
}

// A line that comes back each frame with other numbers (a place, a count) is the same line:
// one, then its count, the latest numbers in it.
TEST_F(ErrorBoundaryTest, ARepeatedLineIsCollapsedByItsKindNotItsNumbers) {
  enterAll();
  int n = 0;
  probe->onFrameDo = [&] {
    // n differs in each frame, so no two messages are equal as text. The first line shows n = 1
    // (5001.5) and the closing one n = 10 (5010.5), with 9 repeats counted between them.
    ++n;
    throw std::runtime_error(fmt::format("left the world at ({}.5, -{}, 3); put back {} times", 5000 + n, n, n));
  };
  frames(10);
  probe->onFrameDo = nullptr;
  frame();
  EXPECT_THAT(errors(), ElementsAre("BoundaryProbe on 'Menu/Probe', every frame: left the world at (5001.5, -1, 3); put "
                                    "back 1 times",
                                    "BoundaryProbe on 'Menu/Probe', every frame: left the world at (5010.5, -10, 3); put "
                                    "back 10 times (again 9 times)"));
}

// Each row runs as a test of its own, with its name as the suffix of the test name, so names must
// be unique and hold only letters and digits. The rows cover empty references, indexes on both
// sides of the range, a missing child and an ordinary exception, whose text is passed on
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Uses, BadUseTest,
    ::testing::Values(
        BadUse{"UnsetObject", [](BoundaryProbe& p) { p.panel->setActive(true); },
               "panel is not set (or its object was destroyed)"},
        BadUse{"UnsetComponent", [](BoundaryProbe& p) { p.label->text = "Coins"; },
               "label is not set (or its object was destroyed)"},
        BadUse{"UnsetResource", [](BoundaryProbe& p) { p.paint->color = {1, 0, 0, 1}; },
               "paint is not set (or its object was destroyed)"},
        BadUse{"EmptyEntryOfAList", [](BoundaryProbe& p) { p.levels[1]->setActive(true); },
               "levels[1] is not set (or its object was destroyed)"},
        BadUse{"IndexPastTheEnd", [](BoundaryProbe& p) { p.levels[2]->setActive(true); },
               "index 2 is outside levels (2 elements)"},
        BadUse{"NegativeIndex", [](BoundaryProbe& p) { p.prices[-1] = 0; }, "index -1 is outside prices (3 elements)"},
        BadUse{"ChildPastTheEnd", [](BoundaryProbe& p) { p.object().child(3); },
               "index 3 is outside children of Probe (0 elements)"},
        BadUse{"AnyOtherException", [](BoundaryProbe&) { throw std::runtime_error("disk full"); }, "disk full"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorBoundaryTest, AReferenceToADestroyedObjectReadsAsNotSet) {
  probe->panel = levelRef;
  enterAll();
  // The destruction is carried out at the end of the next frame. The handler therefore still
  // reaches the object in that frame and fails in the one after.
  eng().destroy(*levelRef);
  probe->onFrameDo = stepThatUses([this] { probe->panel->setActive(false); });
  frame();  // still there during the frame of its destruction
  EXPECT_THAT(errors(), IsEmpty());
  frame();
  EXPECT_THAT(errors(), ElementsAre("BoundaryProbe on 'Menu/Probe', every frame: panel is not set (or its object was "
                                    "destroyed)"));
  // levels[0] refers to the same destroyed object. Used directly from the test there is no handler
  // around it, so the exception itself comes out instead of an error line.
  EXPECT_THROW(probe->levels[0]->name(), engine::MissingReference);
}

// A showroom script that uses the field of another script (a display) or of a catalogue entry:
// the line names the script (or entry) whose field is not set.
class ShelfEntry : public engine::Resource {
 public:
  engine::ResRef<engine::Material> paint;
  static void describe(engine::ResourceBuilder<ShelfEntry>& t) { t.field("paint", &ShelfEntry::paint); }
};
STOPLINE_REGISTER_RESOURCE(ShelfEntry)

TEST_F(ErrorBoundaryTest, AFieldOfAnotherScriptOrOfACatalogueEntryIsReportedOnItsOwner) {
  Object& display = make("Display", *menu);
  auto& shown = display.addComponent<BoundaryProbe>(journal);
  enterAll();
  // The probe's handler runs, but the unset label belongs to the display's script. The line names
  // the owner of the field first and then the handler that was running.
  probe->onFrameDo = [&] { shown.label->text = "City Bus"; };
  frame();
  EXPECT_THAT(errors(), ElementsAre("BoundaryProbe on 'Menu/Display', every frame of BoundaryProbe on 'Menu/Probe': "
                                    "label is not set (or its object was destroyed)"));

  auto entry = std::static_pointer_cast<ShelfEntry>(engine::TypeRegistry::instance().findResource("ShelfEntry")->create());
  // A resource has no place in the object tree, so its type and this name identify it in the error
  // line.
  entry->name = "CityBusEntry";
  probe->onFrameDo = [&] { entry->paint->color = {1, 0, 0, 1}; };
  frame();
  EXPECT_EQ(errors().back(), "BoundaryProbe on 'Menu/Probe', every frame: ShelfEntry 'CityBusEntry': paint is not set "
                             "(or its object was destroyed)");
}

TEST_F(ErrorBoundaryTest, AScriptThatReassignsAListKeepsTheFieldNameInItsErrors) {
  enterAll();
  // A whole new list is assigned, not single elements. The field must keep its own label through
  // the assignment, or later errors could not name it.
  probe->prices = engine::Array<int>{1, 2};
  probe->levels = engine::Array<ObjectRef>{ObjectRef()};
  // The appended entry must report the field name and its position too, here levels[1].
  probe->levels.push_back(ObjectRef());
  EXPECT_STREQ(probe->prices.label(), "prices");
  try {
    // This runs outside any handler, so the exception reaches the test and its text can be
    // compared without the script and handler prefix.
    probe->prices[2] = 0;
    FAIL();
  } catch (const engine::IndexOutOfRange& e) {
    EXPECT_STREQ(e.what(), "index 2 is outside prices (2 elements)");
  }
  try {
    probe->levels[1]->setActive(true);
    FAIL();
  } catch (const engine::MissingReference& e) {
    EXPECT_STREQ(e.what(), "levels[1] is not set (or its object was destroyed)");
  }
}

// The same boundary around every moment of a script.
TEST_F(ErrorBoundaryTest, EachMomentIsItsOwnHandler) {
  auto fails = stepThatUses([this] { probe->panel->setActive(true); });
  probe->onCreateDo = fails;
  probe->onActivateDo = fails;
  probe->onFirstFrameDo = fails;
  probe->onFrameDo = fails;
  probe->onGuiDo = fails;
  probe->onDeactivateDo = fails;
  // The trigger handler takes the other object, so the shared step is wrapped. `fails` is captured
  // by value.
  probe->onTriggerDo = [fails](Object&) { fails(); };
  // The created and activated moments fail during this call, and the first-frame, every-frame and
  // GUI moments in the frame after it. Each one fails separately, so a failure in one does not
  // keep the next from running.
  enterAll();
  frame();
  Object& car = make("Car");
  enter(car);
  // The trigger entry is raised between frames and delivered during the next one, which is why its
  // line comes after the GUI line of the first frame.
  eng().raiseTriggerEntry(car, probe->object());
  frame();
  // Switching off the parent deactivates the probe within the call, so no further frame is needed
  // for the last line.
  menu->setActive(false);

  const std::string prefix = "BoundaryProbe on 'Menu/Probe', ";
  const std::string what = ": panel is not set (or its object was destroyed)";
  // The every-frame and GUI lines of the second frame repeat the first's: counted, not written.
  EXPECT_THAT(errors(), ElementsAre(prefix + "when created" + what, prefix + "when activated" + what,
                                    prefix + "first frame" + what, prefix + "every frame" + what,
                                    prefix + "GUI pass" + what, prefix + "trigger entry" + what,
                                    prefix + "when deactivated" + what));
  EXPECT_EQ(std::count(journal.entries().begin(), journal.entries().end(), "rest of the step"), 0);
}

// The coroutine holds references to both arguments across its waits, so the journal and the probe
// must outlive the sequence.
Sequence fade(Journal& journal, BoundaryProbe& probe) {
  journal.add("fade 1");
  co_await engine::nextFrame();
  journal.add("fade 2");
  // This fails after the first wait, so the error arises while the engine resumes the sequence and
  // not inside startSequence. The sequence ends here and the second wait is never reached.
  probe.panel->setActive(true);
  journal.add("fade 3");
  co_await engine::nextFrame();
  journal.add("fade 4");
}

Sequence ticks(Journal& journal) {
  for (int i = 1; i <= 3; ++i) {
    journal.add("tick " + std::to_string(i));
    co_await engine::nextFrame();
  }
}

TEST_F(ErrorBoundaryTest, ASequenceStopsAtTheStepThatUsesTheReference) {
  enterAll();
  probe->startSequence("Fade", fade(journal, *probe));
  probe->startSequence("Ticks", ticks(journal));
  // Starting a sequence runs it up to its first wait at once, so both first entries are there
  // before any frame.
  EXPECT_THAT(journal.take(), ElementsAre("fade 1", "tick 1"));
  frame();
  // Both sequences resume after every script's frame step and before the GUI pass. The failure of
  // Fade does not keep Ticks from resuming in the same frame.
  EXPECT_THAT(journal.take(), ElementsAre("Probe.first", "Bystander.first", "Probe.frame", "Bystander.frame",
                                          "fade 2", "tick 2", "Probe.gui", "Bystander.gui"));
  EXPECT_THAT(errors(), ElementsAre("BoundaryProbe on 'Menu/Probe', sequence Fade: panel is not set (or its "
                                    "object was destroyed)"));
  // The first of these frames gives "tick 3", and the following one resumes Ticks past its last
  // wait and ends it. With Fade ended by its error, no sequence is left running.
  frames(3);
  EXPECT_THAT(journal.entries(), ::testing::Contains("tick 3"));
  EXPECT_THAT(journal.entries(), ::testing::Not(::testing::Contains("fade 4")));
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_EQ(eng().runningSequences(), 0u);
}

TEST_F(ErrorBoundaryTest, AFailingFirstStepEndsTheSequenceInsideStart) {
  enterAll();
  probe->panel = ObjectRef();
  auto failsAtOnce = [](BoundaryProbe& p) -> Sequence {
    p.panel->setActive(true);
    // Never reached, because the panel is unset, but a co_await is what makes this lambda a
    // coroutine.
    co_await engine::nextFrame();
  };
  probe->startSequence("Open", failsAtOnce(*probe));
  EXPECT_THAT(errors(), ElementsAre("BoundaryProbe on 'Menu/Probe', sequence Open: panel is not set (or its object "
                                    "was destroyed)"));
  EXPECT_EQ(eng().runningSequences(), 0u);
}

TEST_F(ErrorBoundaryTest, ADelayedCallIsItsOwnHandler) {
  enterAll();
  probe->invoke("OpenPanel", 0.1, [this] { probe->OpenPanel(); });
  // Five frames of 0.02 s reach the 0.1 s delay. The error line carries the name given to invoke,
  // not the every-frame handler.
  frames(5);
  EXPECT_THAT(errors(), ElementsAre("BoundaryProbe on 'Menu/Probe', delayed call OpenPanel: panel is not set (or its "
                                    "object was destroyed)"));
  EXPECT_THAT(journal.entries(), ::testing::Contains("OpenPanel"));
  EXPECT_THAT(journal.entries(), ::testing::Not(::testing::Contains("OpenPanel done")));
}

TEST_F(ErrorBoundaryTest, AButtonOperationIsItsOwnHandler) {
  Object& button = make("Play", *menu);
  auto& b = button.addComponent<engine::Button>();
  // Both bindings belong to one click and run in this order. The first fails, and "Note" in the
  // journal shows that each binding is stopped on its own.
  b.onClick.bindings.push_back({engine::Ref<engine::Component>(probe), "OpenPanel", {}});
  b.onClick.bindings.push_back({engine::Ref<engine::Component>(probe), "Note", {}});
  enterAll();

  // The click is queued and runs in the next frame's UI phase, ahead of the first-frame step, so
  // "OpenPanel" and "Note" come before "Probe.first".
  eng().queueUiEvent([&] { b.click(); });
  frame();
  EXPECT_THAT(errors(), ElementsAre("BoundaryProbe on 'Menu/Probe', OpenPanel: panel is not set (or its object was "
                                    "destroyed)"));
  EXPECT_THAT(journal.take(), ElementsAre("OpenPanel", "Note", "Probe.first", "Bystander.first", "Probe.frame",
                                          "Bystander.frame", "Probe.gui", "Bystander.gui"));
}

}  // namespace
}  // namespace stopline::test
