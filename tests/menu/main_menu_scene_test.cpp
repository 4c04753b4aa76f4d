// The real main menu (assets/scenes/main_menu.yaml) as the menu's scripts expect it: every
// reference set, the level lists complete and hidden behind their locks, catalogues whose shown
// and charged prices agree, and no button that does nothing.
#include <set>
#include <string>
#include <vector>

#include "ads/ad_test_panel.h"
#include "ads/ads_facade.h"
#include "ads/rewarded_ad_system.h"
#include "menu/level_selection.h"
#include "menu/menu_fixture.h"
#include "menu/ui_manager.h"
#include "menu/vehicle_showroom.h"
#include "platform/engine/audio.h"
#include "platform/scene/scene_loader.h"

namespace stopline::test {
namespace {

using ::testing::IsEmpty;

class MainMenuSceneTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    game = scene::loadGameAssets(eng(), scene::defaultAssetsDir());
    eng().loadFirstScene(1);
    ASSERT_EQ(eng().activeSceneName(), "MainMenu");
    ui = eng().findFirst<UIManager>(false);
    ASSERT_NE(ui, nullptr);
  }

  template <typename T>
  T& script() {
    T* t = eng().findFirst<T>(false);
    if (!t) throw std::runtime_error("no script of that type in the main menu");
    return *t;
  }

  scene::GameAssets game;
  UIManager* ui = nullptr;
};

TEST_F(MainMenuSceneTest, TheControllerHasEveryReferenceItUses) {
  const engine::TypeInfo* type = ui->type();
  for (const engine::FieldInfo& f : type->fields) {
    if (f.kind != engine::FieldKind::ObjectRef && f.kind != engine::FieldKind::ComponentRef) continue;
    if (f.name == "BusSelectionZ" || f.name == "bus1_body") continue;  // the menu does not use them
    EXPECT_FALSE(std::holds_alternative<std::monostate>(f.get(*ui).v)) << f.name;
  }
  // The garage: child 0 with the music at its child 6, child 1 for the showrooms.
  engine::Object& music = ui->Garage->child(0).child(6);
  auto* source = music.getComponent<engine::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->clip, "garage");
  EXPECT_FALSE(music.activeSelf()) << "switched on 1.5 s after the menu starts";
  EXPECT_FALSE(ui->Garage->child(1).activeSelf());
  // The stands start empty: the showroom puts the model as their only child.
  EXPECT_EQ(ui->BusHolder->childCount(), 0u);
  EXPECT_EQ(ui->CarHolder->childCount(), 0u);
}

TEST_F(MainMenuSceneTest, EachLevelListHasItsLevelsHiddenBehindLocksAndBoundToTheirIndex) {
  struct List {
    LevelSelection* script;
    engine::ObjectRef panel;
    long long levels;
  };
  const List lists[] = {
      {&script<BusDrivingLvLselection>(), ui->BusDrivingLevels, 5},
      {&script<BusParkingLvlSelection>(), ui->BusParkingLevels, 5},
      {&script<CarDLvlSelection>(), ui->CarDrivingLevels, 6},
      {&script<CarParkingLevelSelection>(), ui->CarParkingLevels, 5},
  };
  for (const List& l : lists) {
    LevelSelection& s = *l.script;
    SCOPED_TRACE(s.typeName());
    EXPECT_EQ(&s.object(), l.panel.get()) << "the list the controller opens is the one it unlocks";
    ASSERT_EQ(s.levels.length(), l.levels);
    ASSERT_EQ(s.Lock_Images.length(), l.levels);
    ASSERT_TRUE(s.levelPanel && s.LoadingPanelOn && s.LoadingSldr);
    // The loading runs on the script's object, which the level button must not switch off.
    for (engine::Object* o = &s.object(); o; o = o->parent()) EXPECT_NE(o, s.levelPanel.get());
    EXPECT_FALSE(s.LoadingPanelOn->activeSelf());
    for (long long i = 0; i < l.levels; ++i) {
      EXPECT_FALSE(s.levels[i]->activeSelf()) << "level " << i;
      EXPECT_TRUE(s.Lock_Images[i]->activeSelf()) << "lock " << i;
      auto* button = s.levels[i]->getComponent<engine::Button>();
      ASSERT_NE(button, nullptr);
      ASSERT_EQ(button->onClick.bindings.size(), 1u);
      const engine::Binding& b = button->onClick.bindings[0];
      EXPECT_EQ(b.target.get(), &s);
      EXPECT_EQ(b.op, "OpenLevel");
      EXPECT_EQ(std::get<int>(b.arg.v), i);
    }
  }
}

TEST_F(MainMenuSceneTest, CataloguesChargeWhatTheyShowAndTheFirstVehicleIsFree) {
  auto& buses = script<BusDataAssetChanger>();
  ASSERT_EQ(buses.dataAssets.size(), 4u);
  ASSERT_EQ(buses.Buses.size(), 4u);
  ASSERT_EQ(buses.BusPrices.size(), 4u);
  std::set<const engine::Template*> busModels;
  for (long long i = 0; i < 4; ++i) {
    EXPECT_EQ(buses.dataAssets[i], buses.Buses[i]);
    EXPECT_EQ(buses.Buses[i]->busPrice, buses.BusPrices[i]) << "bus " << i;
    EXPECT_FALSE(buses.Buses[i]->busName.empty());
    busModels.insert(buses.Buses[i]->busModel.get());
  }
  EXPECT_EQ(buses.BusPrices[0], 0);
  EXPECT_EQ(busModels.size(), 4u);
  EXPECT_FALSE(busModels.count(nullptr));

  auto& taxis = script<TaxiDataAssetChanger>();
  ASSERT_EQ(taxis.dataAssets.size(), 4u);
  ASSERT_EQ(taxis.Taxis.size(), 4u);
  ASSERT_EQ(taxis.TaxiPrices.size(), 4u);
  std::set<const engine::Template*> taxiModels;
  for (long long i = 0; i < 4; ++i) {
    EXPECT_EQ(taxis.dataAssets[i], taxis.Taxis[i]);
    EXPECT_EQ(taxis.Taxis[i]->taxiPrice, taxis.TaxiPrices[i]) << "taxi " << i;
    taxiModels.insert(taxis.Taxis[i]->taxiModel.get());
  }
  EXPECT_EQ(taxis.TaxiPrices[0], 0);
  EXPECT_EQ(taxiModels.size(), 4u);
  EXPECT_FALSE(taxiModels.count(nullptr));
}

TEST_F(MainMenuSceneTest, EveryButtonAPlayerCanSeeDoesSomething) {
  std::vector<std::string> dead;
  eng().forEachObject([&](engine::Object& o) {
    for (auto* b : o.getComponents<engine::Button>()) {
      // A reward button binds its own press on its first frame.
      bool bound = !b->onClick.bindings.empty() || o.getComponent<RewardedAdSystem>();
      for (const auto& binding : b->onClick.bindings) bound = bound && binding.target;
      // A button left without bindings waits hidden for its feature (the paint buttons).
      if (!bound && o.activeSelf()) dead.push_back(o.path());
    }
  });
  EXPECT_THAT(dead, IsEmpty());
}

// The ad test panel puts the whole ad layer in reach: each facade operation on a button of its
// own, the four interstitial networks, the loading break's mainLoading; and it opens only on
// five quick taps on the settings' version line.
TEST_F(MainMenuSceneTest, TheAdTestPanelReachesEveryAdOperationAndOpensOnFiveQuickTaps) {
  AdTestPanel& panel = script<AdTestPanel>();
  engine::Object& root = panel.object();
  std::multiset<std::string> facadeOps;
  std::set<int> networks;
  bool toggles = false;
  for (auto* b : root.getComponentsInChildren<engine::Button>())
    for (const auto& binding : b->onClick.bindings) {
      ASSERT_TRUE(binding.target) << b->object().path();
      if (binding.target->typeName() == "ADS") facadeOps.insert(binding.op);
      if (binding.op == "SetAdNetwork") networks.insert(std::get<int>(binding.arg.v));
      toggles = toggles || binding.op == "ToggleMainLoading";
    }
  std::multiset<std::string> every;
  for (const auto& op : engine::TypeRegistry::instance().find("ADS")->ops) every.insert(op.name);
  EXPECT_EQ(every.size(), 35u);
  EXPECT_EQ(facadeOps, every);
  EXPECT_EQ(networks, (std::set<int>{0, 1, 2, 3}));
  EXPECT_TRUE(toggles);
  EXPECT_EQ(&panel.network->object(), eng().findByPath("AdNetwork"));
  EXPECT_EQ(&panel.loadingBreak->object(), eng().findByPath("Canvas/BusDrivingLevels/Loading/AdBreak"));

  EXPECT_FALSE(root.activeSelf());
  auto& door = *eng().findByPath("Canvas/SettingPnl/Box/Version")->getComponent<TapsOpen>();
  for (int i = 0; i < 4; ++i) door.Tap();
  EXPECT_FALSE(root.activeSelf()) << "four taps open nothing";
  frame(3.5);  // more than 3 s later, the run starts again
  for (int i = 0; i < 4; ++i) door.Tap();
  EXPECT_FALSE(root.activeSelf());
  door.Tap();
  EXPECT_TRUE(root.activeSelf());
}

}  // namespace
}  // namespace stopline::test
