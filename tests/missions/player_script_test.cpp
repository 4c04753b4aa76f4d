// The traffic checkpoints: what each tag switches, in which order, and the checkpoints that
// repeat themselves; a container short of groups.
#include "missions/player_script.h"

#include <string>
#include <vector>

#include "support/engine_test.h"

namespace stopline::test {
namespace {

using ::testing::HasSubstr;

// Gives the script a container of numbered traffic groups, all off, so a test can state the result
// of a checkpoint as a list of group indices.
class PlayerScriptTest : public EngineTest {
 protected:
  // The default of 17 gives groups 0 to 16, the highest index the cases use. A smaller number
  // builds a container that runs out.
  void build(int groups = 17) {
    engine::Object& player = make("Player");
    script = &player.addComponent<PlayerScript>();
    engine::Object& traffic = make("Traffic");
    // The groups are not direct children of the object Trafic refers to; they sit one level
    // further down, inside this container.
    engine::Object& container = make("Groups", traffic);
    for (int i = 0; i < groups; ++i) {
      engine::Object& g = make("Group" + std::to_string(i), container);
      g.setActive(false);
      groupObjects.push_back(&g);
    }
    script->Trafic = traffic;
    enter(player);
    enter(traffic);
  }
  void pass(const std::string& tag) {
    engine::Object& c = make("Checkpoint " + tag);
    c.setTag(tag);
    enter(c);
    // The guard records a failure in the handler as an error instead of ending the test, which the
    // short container relies on.
    eng().guard(script, "trigger", [&] { script->onTriggerEnter(c); });
  }
  std::vector<int> active() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < groupObjects.size(); ++i)
      if (groupObjects[i]->activeSelf()) out.push_back(static_cast<int>(i));
    return out;
  }
  // Clears every group first, so nothing carries over from the case before.
  void set(std::vector<int> on) {
    for (auto* g : groupObjects) g->setActive(false);
    for (int i : on) groupObjects[static_cast<std::size_t>(i)]->setActive(true);
  }
  PlayerScript* script = nullptr;
  std::vector<engine::Object*> groupObjects;
};

TEST_F(PlayerScriptTest, EachCheckpointSwitchesItsGroups) {
  build();
  // A case gives the groups on before and after. T1on, for example, starts with 6, 7 and 8 on and
  // must end with 3 alone, so it switches off as well as on. T6, T17 and Untagged change nothing.
  struct Case {
    const char* tag;
    std::vector<int> before, after;
  };
  const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (const Case& c : {Case{"T1", {}, {3, 4}}, Case{"T1on", {6, 7, 8}, {3}}, Case{"T1off", {3, 4}, {4}},
                        Case{"T2", {}, {1, 4}}, Case{"T2on", {}, {1, 4}}, Case{"T2off", {0, 1, 4}, {4}},
                        Case{"T3", {}, {0, 4}}, Case{"T3on", {}, {0}}, Case{"T3off", {0, 2}, {2}},
                        Case{"T4", {}, {2, 4}}, Case{"T4on", {}, {2, 4}}, Case{"T4off", {2}, {4}},
                        Case{"T5", {}, {0, 1, 2, 3, 4}}, Case{"T5on", {}, {4, 5}}, Case{"T5off", {5}, {4}},
                        Case{"T6off", all, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}, Case{"T6on", {}, {0, 1, 5}},
                        Case{"T7", {}, {6, 7, 12, 13, 14, 15}}, Case{"T8", {}, {7, 8, 9, 10, 11}},
                        Case{"T17on", {}, {16}}, Case{"T17off", {16}, {}}, Case{"path8", {}, {7}}, Case{"path8off", {7}, {}},
                        Case{"Easy1On", {}, {7}}, Case{"Easy1Off", {7}, {}}, Case{"Easy2On", {}, {6, 12, 13, 14, 15}},
                        Case{"Easy2Off", {6, 12, 13, 14, 15}, {}}, Case{"Easy3On", {}, {8, 9, 10, 11}},
                        Case{"Easy3Off", {8, 9, 10, 11}, {}}, Case{"Easy4On", {}, {4}}, Case{"Easy4Off", {4}, {}},
                        Case{"T6", {1}, {1}}, Case{"T17", {}, {}}, Case{"Untagged", {2}, {2}}}) {
    set(c.before);
    pass(c.tag);
    EXPECT_EQ(active(), c.after) << c.tag;
    // Passed through a new object with the same tag, so repeating is harmless because of what the
    // tag sets, not because the first marker was used up.
    pass(c.tag);  // again: the same
    EXPECT_EQ(active(), c.after) << c.tag << " twice";
  }
}

// T6off clears groups 0 to 5 and T5 then lights 0 to 4, so group 5 shows that T5 does not touch
// it.
TEST_F(PlayerScriptTest, T6offThenT5LeavesTheFirstFiveOnAndGroupFiveOff) {
  build();
  set({0, 1, 2, 3, 4, 5});
  pass("T6off");
  pass("T5");
  EXPECT_EQ(active(), (std::vector<int>{0, 1, 2, 3, 4}));
}

// Nine groups end at index 8. The switches made before the failure are not undone, and the failure
// is logged once.
TEST_F(PlayerScriptTest, AContainerShortOfGroupsStopsAtTheMissingOneKeepingTheEarlierSwitches) {
  build(9);
  pass("T7");  // 7 and 6 are there, 12 is not
  EXPECT_EQ(active(), (std::vector<int>{6, 7}));
  EXPECT_EQ(errors().size(), 1u);
}

}  // namespace
}  // namespace stopline::test
