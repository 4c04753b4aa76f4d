#pragma once
// Small scenes built in code for the scenario runner's tests, with small scripts that show what
// a step did. The scripts are registered (and the scenes built) in fixture_scenes_test.cpp.
//
// Scene "Splash" (build index 0), roots in this order:
//   Sleeper (inactive)   RunnerSpare Id 0, RunnerLonely Id 5
//   Manager              RunnerMenu, RunnerAds, RunnerSpare Id 1, RunnerTally Id 1
//   Canvas               UIRect (the whole screen)
//     Panel (inactive)     children A, B (B: a trigger volume tagged "marker")
//     Play                 Button -> RunnerMenu.Open
//     Level2 / Level5      Button -> RunnerMenu.OpenLevel(2) / (5, not interactable)
//     Next / Later         Button -> RunnerMenu.Next (loads "Second") / RunnerMenu.Later
//     Bus2                 Button -> RunnerMenu.PickBus(2) (GlobalScript.Selected_Bus)
//     Hidden (inactive)    Button -> RunnerMenu.Open
//     Coins                Text "500"
//     Volume               Slider -> RunnerMenu.SetVolume
//     Wheel                UIRect (200, 100, 400 x 200), RunnerInput, Button -> RunnerMenu.Rename("wheel")
//     LoadAd, ShowAd, LoadReward, ShowReward, Banner, HideBanner: Buttons -> the RunnerAds operations
//     Consent (inactive)   the whole screen; child Agree: Button -> RunnerMenu.Open
//     AskConsent           Button -> ObjectSwitch.SwitchOn (Consent); BackCamRawImage (privacy panel: Consent)
//   Finish               trigger volume tagged "finish", RunnerMarker
//   Zone                 children Closed (disabled trigger volume), Open (trigger volume, RunnerMarker)
//   Car                  RigidBody, MeshRenderer with the material "Red"
//   Parked (inactive)    RigidBody
//   Keeper (survives scene changes)   RunnerTally Id 2
// Scene "Second" (build index 1): Hello (Text "second").
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/headless/runner.h"
#include "platform/adsdk/adsdk.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"

namespace stopline::test::runner {

class RunnerMenu : public engine::Script {
 public:
  enum class Mode { Bus, Taxi, Car };
  engine::ObjectRef Panel;
  engine::ObjectRef Missing;  // never set
  engine::Ref<engine::Text> Coins;
  engine::Array<engine::ObjectRef> Items;
  engine::Array<int> Prices;
  int Level = 0;
  float Volume = 0;
  bool Ready = true;
  Mode Vehicles = Mode::Taxi;
  std::string Title = "menu";
  engine::Colour Tint{0.25f, 0.5f, 0.75f, 1};
  engine::Vec3 Spot{1, 2, 3};
  engine::ResRef<engine::Material> Paint;

  void Open();
  void OpenLevel(int level);
  void SetVolume(float volume) { Volume = volume; }
  void Rename(std::string title) { Title = std::move(title); }
  void Next();
  void Later();
  void PickBus(int bus);

  static void describe(engine::TypeBuilder<RunnerMenu>& t) {
    t.field("Panel", &RunnerMenu::Panel)
        .field("Missing", &RunnerMenu::Missing)
        .field("Coins", &RunnerMenu::Coins)
        .field("Items", &RunnerMenu::Items)
        .field("Prices", &RunnerMenu::Prices)
        .field("Level", &RunnerMenu::Level)
        .field("Volume", &RunnerMenu::Volume)
        .field("Ready", &RunnerMenu::Ready)
        .field("Vehicles", &RunnerMenu::Vehicles)
        .field("Title", &RunnerMenu::Title)
        .field("Tint", &RunnerMenu::Tint)
        .field("Spot", &RunnerMenu::Spot)
        .field("Paint", &RunnerMenu::Paint)
        .op("Open", &RunnerMenu::Open)
        .op("OpenLevel", &RunnerMenu::OpenLevel)
        .op("SetVolume", &RunnerMenu::SetVolume)
        .op("Rename", &RunnerMenu::Rename)
        .op("Next", &RunnerMenu::Next)
        .op("Later", &RunnerMenu::Later)
        .op("PickBus", &RunnerMenu::PickBus);
  }
};

// Scripts that say which of several instances an address found.
class RunnerSpare : public engine::Script {
 public:
  int Id = 0;
  static void describe(engine::TypeBuilder<RunnerSpare>& t) { t.field("Id", &RunnerSpare::Id); }
};
class RunnerLonely : public engine::Script {
 public:
  int Id = 0;
  static void describe(engine::TypeBuilder<RunnerLonely>& t) { t.field("Id", &RunnerLonely::Id); }
};
class RunnerTally : public engine::Script {
 public:
  int Id = 0;
  static void describe(engine::TypeBuilder<RunnerTally>& t) { t.field("Id", &RunnerTally::Id); }
};

// What the input looked like in the frames it saw.
class RunnerInput : public engine::Script {
 public:
  float PointerX = -1, PointerY = -1;
  int PointerDownFrames = 0;
  int Touches = 0;  // touches in the last frame
  int Lifted = 0;   // touches in phase Ended, over every frame
  int Frames = 0;   // frames seen
  void onFrame() override;
  static void describe(engine::TypeBuilder<RunnerInput>& t) {
    t.field("PointerX", &RunnerInput::PointerX)
        .field("PointerY", &RunnerInput::PointerY)
        .field("PointerDownFrames", &RunnerInput::PointerDownFrames)
        .field("Touches", &RunnerInput::Touches)
        .field("Lifted", &RunnerInput::Lifted)
        .field("Frames", &RunnerInput::Frames);
  }
};

class RunnerMarker : public engine::Script {
 public:
  std::string Entered;
  int Hits = 0;
  void onTriggerEnter(engine::Object& other) override {
    Entered = other.name();
    ++Hits;
  }
  static void describe(engine::TypeBuilder<RunnerMarker>& t) {
    t.field("Entered", &RunnerMarker::Entered).field("Hits", &RunnerMarker::Hits);
  }
};

// Drives the ad SDK stand-in: an interstitial and a banner, and app-state notifications.
class RunnerAds : public engine::Script {
 public:
  void onCreate() override;
  void LoadInterstitial();
  void ShowInterstitial();
  void LoadRewarded();
  void ShowRewarded();
  void ShowBanner();
  void HideBanner();
  static void describe(engine::TypeBuilder<RunnerAds>& t) {
    t.op("LoadInterstitial", &RunnerAds::LoadInterstitial)
        .op("ShowInterstitial", &RunnerAds::ShowInterstitial)
        .op("LoadRewarded", &RunnerAds::LoadRewarded)
        .op("ShowRewarded", &RunnerAds::ShowRewarded)
        .op("ShowBanner", &RunnerAds::ShowBanner)
        .op("HideBanner", &RunnerAds::HideBanner);
  }

 private:
  adsdk::AdSdk& sdk() const;
  std::shared_ptr<adsdk::InterstitialAd> interstitial_;
  std::shared_ptr<adsdk::RewardedAd> rewarded_;
  std::shared_ptr<adsdk::BannerView> banner_;
};

std::vector<engine::SceneEntry> fixtureScenes();

// Each test plays its scenario against the fixture's scenes, from a fresh boot.
class RunnerTest : public ::testing::Test {
 protected:
  RunnerTest() { engine::log::quiet(true); }
  ~RunnerTest() override {
    engine::engine().reset();
    engine::log::quiet(false);
  }

  app::RunResult run(std::string_view yaml, app::RunOptions options = {}) {
    if (!options.scenes) options.scenes = fixtureScenes();
    return app::runScenarioText(yaml, "test.yaml", options);
  }

  // "name: t\nsteps:\n" + the steps given, each line indented for the list.
  static std::string scenario(std::string_view steps) {
    std::string out = "name: test\nsteps:\n";
    std::string_view rest = steps;
    while (!rest.empty()) {
      auto nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      if (!line.empty()) out += "  " + std::string(line) + "\n";
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    return out;
  }
};

}  // namespace stopline::test::runner

STOPLINE_ENUM(stopline::test::runner::RunnerMenu::Mode, "Bus", "Taxi", "Car")
