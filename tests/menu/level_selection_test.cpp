// The four level lists: which levels the unlock step opens, what a level button stores and in
// which order, the loading of the game scene behind the closed gate, and the back buttons.
#include "menu/level_selection.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "menu/menu_fixture.h"
#include "platform/adsdk/adsdk.h"
#include "support/ad_sdk.h"

namespace stopline::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Valid indexes run from 0 to 4, so kLevels itself is the first index past the list and kLevels -
// 1 the last level.
constexpr int kLevels = 5;

// Each member of the family, with what the tests expect of it.
struct Member {
  const char* type;
  // Holds the index of the highest open level, not a count; an absent key works like 0.
  const char* unlockKey;
  std::vector<std::string> keys;  // the keys OpenLevel writes, all but "lifeline" with the level
  // False for CarDLvlSelection alone, which is why the second-press test uses that list: its level
  // buttons are still up during the loading.
  bool hidesList;                 // OpenLevel switches the list panel off
  // Passed to press as it stands, so the spelling has to match the registered operation,
  // "BaclButton" included.
  const char* backOp;
  // "MainMenu" and "Main Menu" are two separate entries in the scene list, told apart by the
  // space.
  const char* backScene;
};
const Member kMembers[] = {
    {"BusDrivingLvLselection", "UnlockLevel1", {"busnextbutton"}, true, "GameSceneBackBtn", "MainMenu"},
    {"BusParkingLvlSelection", "UnlockLevel2", {"lifeline", "busparkingnextbutton"}, true, "GameSceneBackBtn",
     "Main Menu"},
    {"CarDLvlSelection", "UnlockLevel3", {"as", "nextbutton"}, false, "BaclButton", "MainMenu"},
    {"CarParkingLevelSelection", "UnlockLevel4", {"nextbuttonparking"}, true, "BackButton", "Main Menu"},
};

class LevelSelectionTest : public MenuTest {
 protected:
  // Raw pointers that keep nothing alive: a test that resets the engine builds a new List before
  // it goes on.
  struct List {
    engine::Object* root = nullptr;
    LevelSelection* script = nullptr;
    engine::Object* panel = nullptr;
    engine::Object* loading = nullptr;
    engine::Slider* bar = nullptr;
    std::vector<engine::Object*> levels, locks;
    // Checks three switches together: object active, button enabled, lock hidden. locked() wants
    // the opposite of all three, so a half-opened level is neither, and a failed unlocked() does
    // not imply locked().
    bool unlocked(int i) const {
      return levels[i]->activeSelf() && levels[i]->getComponent<engine::Button>()->enabled() &&
             !locks[i]->activeSelf();
    }
    bool locked(int i) const {
      return !levels[i]->activeSelf() && !levels[i]->getComponent<engine::Button>()->enabled() &&
             locks[i]->activeSelf();
    }
  };

  // The list as the scene holds it: every level hidden with its button disabled, every lock
  // shown; the script on the list's root, the level panel and the loading panel under it.
  List buildList(const char* type, int levels = kLevels, engine::Object* parent = nullptr) {
    List l;
    l.root = &make("List", parent);
    // The member is created by its registered name, so one builder serves all four types; the name
    // must be in the registry, as the result of find is used directly.
    auto component = engine::TypeRegistry::instance().find(type)->create();
    // The tests drive the four types through the fields of their common base, hence the cast from
    // the component just added.
    l.script = dynamic_cast<LevelSelection*>(&l.root->addComponent(std::move(component)));
    // The level panel and the loading panel are siblings under the root, so hiding the levels
    // leaves both the loading panel and the script's own object active.
    l.panel = &make("Levels", *l.root);
    l.loading = &make("Loading", *l.root);
    l.loading->setActive(false);
    l.bar = &make("Bar", *l.loading).addComponent<engine::Slider>();
    for (int i = 0; i < levels; ++i) {
      engine::Object& button = make("Level" + std::to_string(i), *l.panel);
      // Disabled as well as hidden, so that a passing unlocked() proves the unlock step changed
      // both.
      button.addComponent<engine::Button>().setEnabled(false);
      button.setActive(false);
      engine::Object& lock = make("Lock" + std::to_string(i), *l.panel);
      // Index i means the same level in four places: the test's levels and locks, and the script's
      // levels and Lock_Images.
      l.levels.push_back(&button);
      l.locks.push_back(&lock);
      l.script->levels.push_back(button);
      l.script->Lock_Images.push_back(lock);
    }
    l.script->levelPanel = *l.panel;
    l.script->LoadingPanelOn = *l.loading;
    l.script->LoadingSldr = l.bar;
    return l;
  }

  // The scene list of a menu with this list in it: 0 "MainMenu", 1 "Main Menu" (both the menu)
  // and 2 "GameScene".
  void menuScenes(const char* type) {
    // Runs on each load of either menu scene and replaces list, so after a back button list refers
    // to the new menu's objects.
    auto menu = [this, type](engine::Engine&) { list = buildList(type); };
    eng().setSceneList({{"MainMenu", {}, menu},
                        {"Main Menu", {}, menu},
                        {"GameScene", {}, [](engine::Engine& e) { e.createObject("Ground"); }}});
    eng().setWaitForLoads(true);
    // Callers run one frame after this before they use list.
    eng().loadFirstScene(0);
  }

  // Filled by the scenes of menuScenes; tests that call buildList themselves keep a local List
  // instead.
  List list;
};

TEST_F(LevelSelectionTest, UnlockStepOpensLevelsUpToTheUnlockValueAndNeverPastTheList) {
  for (const Member& member : kMembers) {
    for (std::optional<int> unlock : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{2},
                                      std::optional<int>{kLevels - 1}, std::optional<int>{kLevels},
                                      std::optional<int>{kLevels + 7}}) {
      SCOPED_TRACE(std::string(member.type) + ", unlock " + (unlock ? std::to_string(*unlock) : "absent"));
      eng().reset();
      engine::LogCapture capture;
      if (unlock) prefs().setInt(member.unlockKey, *unlock);
      List l = buildList(member.type);
      enter(*l.root);
      EXPECT_TRUE(l.locked(1)) << "nothing opens before the list's first frame";
      frame();

      // The expected highest open level. An absent key gives 0, so level 0 is open from the start;
      // 2 opens levels 0 to 2; 12 is cut to 4, the last index.
      const int open = std::min(unlock.value_or(0), kLevels - 1);
      for (int i = 0; i < kLevels; ++i) {
        EXPECT_TRUE(i <= open ? l.unlocked(i) : l.locked(i)) << "level " << i << (i <= open ? " open" : " locked");
      }
      std::vector<std::string> expectedErrors;
      // This member logs the stored value as an error, uncut: 12 gives "unlock12" although the
      // list ends at 4. The others must log nothing.
      if (std::string(member.type) == "CarDLvlSelection") expectedErrors = {"unlock" + std::to_string(unlock.value_or(0))};
      EXPECT_EQ(capture.errors(), expectedErrors);
    }
  }
}

TEST_F(LevelSelectionTest, UnlockStepNeverLocksALevelAgain) {
  prefs().setInt("UnlockLevel4", 3);
  List l = buildList("CarParkingLevelSelection");
  enter(*l.root);
  frame();
  // The stored value drops from 3 to 0, then the list is switched off and on and run for two
  // frames, giving the unlock step a fresh chance to close levels 1 to 3.
  prefs().setInt("UnlockLevel4", 0);
  l.root->setActive(false);
  l.root->setActive(true);
  frames(2);
  EXPECT_TRUE(l.unlocked(3)) << "nothing locks a level again";
}

// An unlock earned by an ad while the list is up opens the level at once, and the list's
// watch-an-ad button moves on to the next locked level.
TEST_F(LevelSelectionTest, AnUnlockReachedWhileTheListIsUpOpensTheLevelAndMovesTheAdButtonOn) {
  prefs().setInt("UnlockLevel2", 1);
  List l = buildList("BusParkingLvlSelection");
  std::vector<engine::Object*> ads;
  for (int i = 0; i < kLevels; ++i) {
    // Placed under the lock of the same index, as UnlockButtons runs parallel to the locks.
    ads.push_back(&make("UnlockByAd", *l.locks[i]));
    l.script->UnlockButtons.push_back(*ads.back());
  }
  enter(*l.root);
  frame();
  // Reads each button's own switch, so the result does not depend on whether the lock above it is
  // hidden.
  auto shown = [&] {
    std::vector<bool> v;
    for (auto* a : ads) v.push_back(a->activeSelf());
    return v;
  };
  EXPECT_TRUE(l.locked(2));
  // With the value at 1, levels 0 and 1 are open and the button shows at index 2, the first locked
  // level.
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, false, false}));
  // Stands in for the ad's reward: the stored value changes with no call to the script, so the
  // next frame has to read it again.
  prefs().setInt("UnlockLevel2", 2);
  frame();
  EXPECT_TRUE(l.unlocked(2));
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true, false}));
  prefs().setInt("UnlockLevel2", kLevels - 1);  // the whole list open: no ad is offered
  frame();
  EXPECT_EQ(shown(), (std::vector<bool>(kLevels, false)));
}

TEST_F(LevelSelectionTest, OpenLevelWritesEachMembersKeysInItsOrderAndStartsTheLoading) {
  for (const Member& member : kMembers) {
    SCOPED_TRACE(member.type);
    eng().reset();
    // A known start value: the parking list for buses must turn it into 3, the other members must
    // leave it at 0.
    prefs().setInt("lifeline", 0);
    List l = buildList(member.type);
    enter(*l.root);
    frame();
    // Starts with the clock stopped, to show that the press itself puts the scale back to 1.
    eng().time().timeScale = 0;

    press(*l.script, "OpenLevel", engine::Value{2});
    // The level pressed is 2, while "lifeline" gets a fixed 3 whatever the level.
    for (const std::string& key : member.keys) EXPECT_EQ(prefs().getInt(key), key == "lifeline" ? 3 : 2) << key;
    EXPECT_EQ(prefs().getInt("lifeline"), std::string(member.type) == "BusParkingLvlSelection" ? 3 : 0);
    EXPECT_EQ(l.panel->activeSelf(), !member.hidesList);
    EXPECT_TRUE(l.loading->activeSelf());
    EXPECT_EQ(eng().runningSequences(), 1u) << "Loading runs";
    EXPECT_EQ(eng().time().timeScale, 1);
  }
}

// The order shows where a step that cannot run stops the button: the steps before it have
// happened, the ones after it have not.
TEST_F(LevelSelectionTest, OpenLevelStepsRunInEachMembersOrder) {
  struct Case {
    const char* type;
    const char* unset;                 // the reference the scene left unset
    std::vector<std::string> written;  // the keys written before the step stopped
  };
  // CarDLvlSelection writes nothing when its loading panel is unset, so it shows the panel before
  // it stores the level. The other members store first and touch their panels afterwards.
  const Case cases[] = {
      {"BusDrivingLvLselection", "levelPanel", {"busnextbutton"}},
      {"BusParkingLvlSelection", "levelPanel", {"busparkingnextbutton", "lifeline"}},
      {"CarDLvlSelection", "LoadingPanelOn", {}},
      {"CarParkingLevelSelection", "levelPanel", {"nextbuttonparking"}},
      {"BusDrivingLvLselection", "LoadingPanelOn", {"busnextbutton"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " without " + c.unset);
    // The check below reads the whole store, so it counts on this reset to empty it; otherwise
    // "busnextbutton" from the first case would turn up in the second.
    eng().reset();
    List l = buildList(c.type);
    // Both sides are C strings; wrapping one in std::string compares the text instead of the
    // addresses.
    if (std::string(c.unset) == "levelPanel") l.script->levelPanel = engine::ObjectRef();
    if (std::string(c.unset) == "LoadingPanelOn") l.script->LoadingPanelOn = engine::ObjectRef();
    enter(*l.root);
    frame();
    // Starts after the first frame, in which CarDLvlSelection logs its "unlock0" error, so the
    // count of one below covers the press alone.
    engine::LogCapture capture;
    press(*l.script, "OpenLevel", engine::Value{1});
    std::vector<std::string> written;
    for (auto& [key, value] : prefs().entries())
      if (!std::string(key).starts_with("Unlock")) written.push_back(key);
    // Compares the set of keys, not their sequence: the order of the two keys of
    // BusParkingLvlSelection is not checked here.
    EXPECT_THAT(written, ::testing::UnorderedElementsAreArray(c.written));
    EXPECT_EQ(eng().runningSequences(), 0u) << "no loading without its panel steps";
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_THAT(capture.errors()[0], HasSubstr(std::string(c.unset) + " is not set"));
  }
}

TEST_F(LevelSelectionTest, OpenLevelOfALevelTheListDoesNotHaveOpensNothing) {
  List l = buildList("BusParkingLvlSelection");
  enter(*l.root);
  frame();
  // The first index past the end, a negative one and one far outside. The index must be refused
  // before any step runs, so no key is written and no panel changes.
  for (int a : {kLevels, -1, 1000}) {
    SCOPED_TRACE(a);
    engine::LogCapture capture;
    press(*l.script, "OpenLevel", engine::Value{a});
    EXPECT_FALSE(prefs().hasKey("busparkingnextbutton"));
    EXPECT_FALSE(prefs().hasKey("lifeline"));
    EXPECT_TRUE(l.panel->activeSelf());
    EXPECT_FALSE(l.loading->activeSelf());
    EXPECT_EQ(eng().runningSequences(), 0u);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_THAT(capture.errors()[0], HasSubstr("no level " + std::to_string(a)));
  }
  // The list still works.
  press(*l.script, "OpenLevel", engine::Value{kLevels - 1});
  // A refused press must not count as a loading in progress, or this valid one would be ignored
  // too.
  EXPECT_EQ(prefs().getInt("busparkingnextbutton"), kLevels - 1);
}

TEST_F(LevelSelectionTest, GameSceneLoadsFourAndAHalfSecondsLaterBehindTheGateAtPointNine) {
  menuScenes("CarDLvlSelection");
  frame();
  // What the bar and the gate show at the end of each frame, before the scene change.
  float barAtEnd = -1;
  bool gateAtEnd = false;
  // The bar and the gate are sampled inside the frame because the frame that opens the gate also
  // brings in the game scene; after frame() returns, the menu they belong to has been replaced.
  eng().addSystem(engine::Engine::Phase::EndOfFrame, [&](engine::Engine&) {
    // Stops sampling once the menu is no longer the active scene, so barAtEnd and gateAtEnd keep
    // the menu's last values.
    if (!list.script || eng().activeSceneName() != "MainMenu") return;
    barAtEnd = list.bar->value();
    // async stays empty until the wait is over, so it is tested before the gate is read.
    gateAtEnd = list.script->async && list.script->async->allowSceneActivation();
  });

  press(*list.script, "OpenLevel", engine::Value{1});
  const double pressedAt = eng().time().time;
  while (eng().time().time - pressedAt < 4.5 - 0.03) frame();
  EXPECT_FALSE(list.script->async) << "not before 4.5 s";
  while (!list.script->async) frame();
  // The load starts on the first frame that reaches 4.5 s, so the tolerance leaves room for the
  // frame step.
  EXPECT_NEAR(eng().time().time - pressedAt, 4.5, 0.021);
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
  EXPECT_FALSE(list.script->async->allowSceneActivation()) << "the gate is closed at once";
  EXPECT_EQ(barAtEnd, 0);
  EXPECT_EQ(list.script->async->progress(), 0.9f) << "the load is held at the gate";

  frame();  // sees 0.9: the bar goes to 1 and the gate opens; the game scene comes in
  EXPECT_EQ(barAtEnd, 1);
  EXPECT_TRUE(gateAtEnd);
  EXPECT_EQ(eng().activeSceneName(), "GameScene");
  EXPECT_EQ(prefs().getInt("as"), 1);
  EXPECT_EQ(prefs().getInt("nextbutton"), 1);
  frames(3);
  EXPECT_EQ(eng().activeSceneName(), "GameScene") << "loaded once";
  EXPECT_EQ(eng().runningSequences(), 0u);
}

TEST_F(LevelSelectionTest, ASecondLevelPressWhileLoadingChangesNothing) {
  menuScenes("CarDLvlSelection");  // its list stays up under the loading panel
  frame();
  press(*list.script, "OpenLevel", engine::Value{0});
  frames(10);
  press(*list.script, "OpenLevel", engine::Value{2});
  // Still 0, the level of the first press; the second press asked for 2.
  EXPECT_EQ(prefs().getInt("nextbutton"), 0);
  EXPECT_EQ(prefs().getInt("as"), 0);
  EXPECT_EQ(eng().runningSequences(), 1u);
  // The id grows by one with each scene change, so menuScene + 1 means exactly one load.
  const int menuScene = eng().sceneId();
  // Bounded, so a load that never comes ends in a failed check instead of an endless loop.
  for (int i = 0; i < 300 && eng().activeSceneName() != "GameScene"; ++i) frame();
  EXPECT_EQ(eng().sceneId(), menuScene + 1);
  // A second loading would trail the first by the 10 frames between the presses, so 30 more frames
  // would bring it out.
  frames(30);
  EXPECT_EQ(eng().sceneId(), menuScene + 1) << "the game scene came in once";
}

TEST_F(LevelSelectionTest, BackButtonsLoadTheMainMenuByTheirName) {
  for (const Member& member : kMembers) {
    SCOPED_TRACE(member.type);
    eng().reset();
    menuScenes(member.type);
    frame();
    // The id is compared because the name cannot show the change: a member that goes back to
    // "MainMenu" starts in a scene of that name.
    const int menuScene = eng().sceneId();
    press(*list.script, member.backOp);
    EXPECT_EQ(eng().sceneId(), menuScene) << "at the end of the frame";
    frame();
    EXPECT_EQ(eng().sceneId(), menuScene + 1);
    EXPECT_EQ(eng().activeSceneName(), member.backScene);
  }
}

// ---- with the ad manager --------------------------------------------------------------------

class LevelSelectionAdsTest : public LevelSelectionTest {
 protected:
  void SetUp() override {
    LevelSelectionTest::SetUp();
    sdk = installDrivenAdSdk(eng());
  }
  void TearDown() override {
    // The engine is reset while the fixture still holds the SDK, so whatever the reset tears down
    // can still reach it.
    eng().reset();
    sdk.reset();
  }
  std::shared_ptr<adsdk::AdSdk> sdk;
};

TEST_F(LevelSelectionAdsTest, TheRectangleBannerComesWithThePressAndTheLevelLoadsWithoutAnAdManagerToo) {
  for (bool withManager : {true, false}) {
    SCOPED_TRACE(withManager ? "with an ad manager" : "without an ad manager");
    eng().reset();
    // Set again after each reset, and before the first scene loads, so that the ad manager finds
    // it.
    eng().setService(sdk);
    // The one difference between the two rounds is whether an AdsManager exists when the list is
    // built.
    auto menu = [this, withManager](engine::Engine& e) {
      if (withManager) {
        engine::Object& ads = e.createObject("AdsManager");
        ads.addComponent<AdsManager>().ShowTestAds = true;
      }
      list = buildList("BusDrivingLvLselection");
    };
    eng().setSceneList({{"MainMenu", {}, menu},
                        {"Main Menu", {}, menu},
                        {"GameScene", {}, [](engine::Engine& e) { e.createObject("Ground"); }}});
    eng().setWaitForLoads(true);
    eng().loadFirstScene(0);
    frame();
    engine::LogCapture capture;

    press(*list.script, "OpenLevel", engine::Value{0});
    auto banner = sdk->bannerAt(adsdk::AdPosition::BottomLeft);
    // The banner is looked up right after the press, with no frame in between, so it has to come
    // from the press itself and not from the loading.
    EXPECT_EQ(banner.has_value(), withManager);
    if (banner) {
      EXPECT_EQ(banner->size, adsdk::AdSizeKind::MediumRectangle);
    }
    // Without a manager the press logs one error and carries on: the loop below still expects the
    // game scene to arrive.
    EXPECT_EQ(capture.errors().size(), withManager ? 0u : 1u);

    for (int i = 0; i < 240 && eng().activeSceneName() != "GameScene"; ++i) frame();
    EXPECT_EQ(eng().activeSceneName(), "GameScene");
  }
}

}  // namespace
}  // namespace stopline::test
