// The scripts and scenes of fixture.h.
#include "fixture.h"

#include "core/global_script.h"
#include "game/side_view_cameras.h"
#include "platform/engine/object_switch.h"
#include "platform/engine/physics.h"

namespace stopline::test::runner {

using engine::Binding;
using engine::Button;
using engine::Component;
using engine::Engine;
using engine::Object;
using engine::Ref;
using engine::Text;
using engine::UIRect;
using engine::Value;

// The buttons Play, Hidden and Agree reach this by its name, and Later hands it to invoke. Panel
// starts inactive in buildSplash, so the call shows both in the object's state and in the log.
void RunnerMenu::Open() {
  Panel->setActive(true);
  engine::log::info("Panel opened");
}

// Leaves the level in a field and in the stored key "level", so a condition can read the effect
// from either: Level2 puts 2 in both.
void RunnerMenu::OpenLevel(int level) {
  Level = level;
  engine().prefs().setInt("level", level);
}

// The string has to equal the name of a SceneEntry in fixtureScenes.
void RunnerMenu::Next() { engine().loadScene("Second"); }

void RunnerMenu::Later() {
  invoke("open later", 1.0, [this] { Open(); });
}

void RunnerMenu::PickBus(int bus) { GlobalScript::Selected_Bus = bus; }

// PointerX and PointerY change only while the pointer is down, so they stay at -1 until a press is
// seen and keep the last pressed place after a release. Touches is overwritten in each frame,
// while Lifted adds up: four touches with one Ended give Touches 4 and Lifted 1, and a next frame
// with the other three still down gives 3 and 1.
void RunnerInput::onFrame() {
  const auto& input = engine().input();
  if (input.pointerDown) {
    PointerX = input.pointer.x;
    PointerY = input.pointer.y;
    ++PointerDownFrames;
  }
  ++Frames;
  Touches = static_cast<int>(input.touches.size());
  for (const auto& t : input.touches)
    if (t.phase == engine::Touch::Phase::Ended) ++Lifted;
}

// The result is dereferenced at once, so the engine must already offer the AdSdk service when
// onCreate runs.
adsdk::AdSdk& RunnerAds::sdk() const { return *engine().service<adsdk::AdSdk>(); }

void RunnerAds::onCreate() {
  sdk().appStateChanged() += [](adsdk::AppState state) {
    engine::log::infof("app state {}", state == adsdk::AppState::Foreground ? "foreground" : "background");
  };
}

// The handlers go on before load, so an event raised while loading finds them. Loading again
// replaces the held ad with a new one.
void RunnerAds::LoadInterstitial() {
  interstitial_ = adsdk::InterstitialAd::create(sdk(), "interstitial-unit");
  interstitial_->onLoaded += [] { engine::log::info("interstitial loaded"); };
  interstitial_->onClosed += [] { engine::log::info("interstitial closed"); };
  interstitial_->load({});
}

// Until LoadInterstitial has run the pointer is null, and a press of ShowAd does nothing.
void RunnerAds::ShowInterstitial() {
  if (interstitial_) interstitial_->show();
}

void RunnerAds::LoadRewarded() {
  rewarded_ = adsdk::RewardedAd::create(sdk(), "rewarded-unit");
  rewarded_->onLoaded += [] { engine::log::info("rewarded loaded"); };
  rewarded_->onUserEarnedReward += [](adsdk::Reward) { engine::log::info("reward earned"); };
  rewarded_->load({});
}

void RunnerAds::ShowRewarded() {
  if (rewarded_) rewarded_->show();
}

// Each call makes a new banner and drops this script's reference to the one before; HideBanner
// keeps the reference it hides.
void RunnerAds::ShowBanner() {
  banner_ = adsdk::BannerView::create(sdk(), "banner-unit", adsdk::AdSize::mediumRectangle(),
                                      adsdk::AdPosition::BottomLeft);
  banner_->loadAd({});
}

void RunnerAds::HideBanner() {
  if (banner_) banner_->hide();
}

STOPLINE_REGISTER_SCRIPT(RunnerMenu)
STOPLINE_REGISTER_SCRIPT(RunnerSpare)
STOPLINE_REGISTER_SCRIPT(RunnerLonely)
STOPLINE_REGISTER_SCRIPT(RunnerTally)
STOPLINE_REGISTER_SCRIPT(RunnerInput)
STOPLINE_REGISTER_SCRIPT(RunnerMarker)
STOPLINE_REGISTER_SCRIPT(RunnerAds)

namespace {

UIRect& rect(Object& o, float x, float y, float w, float h) {
  auto& r = o.addComponent<UIRect>();
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  return r;
}

// The binding holds op as a string, so it has to be spelt as in the describe of the target's type;
// arg stays empty for operations without a parameter. These buttons all get the same rect, so a
// path tells them apart, not a place on the screen.
Button& button(Engine& e, Object& parent, const char* name, Component& target, const char* op, Value arg = {}) {
  Object& o = e.createObject(name, &parent);
  rect(o, 100, 100, 200, 100);
  auto& b = o.addComponent<Button>();
  b.onClick.bindings.push_back(Binding{Ref<Component>(&target), op, std::move(arg)});
  return b;
}

void buildSplash(Engine& e) {
  Object& sleeper = e.createObject("Sleeper");
  // Sleeper comes before Manager and both hold a RunnerSpare: Id 0 says that an address found the
  // inactive one, Id 1 the active one. RunnerLonely exists only here, on an inactive object.
  sleeper.setActive(false);
  sleeper.addComponent<RunnerSpare>().Id = 0;
  sleeper.addComponent<RunnerLonely>().Id = 5;

  Object& manager = e.createObject("Manager");
  auto& menu = manager.addComponent<RunnerMenu>();
  auto& ads = manager.addComponent<RunnerAds>();
  manager.addComponent<RunnerSpare>().Id = 1;
  manager.addComponent<RunnerTally>().Id = 1;

  Object& canvas = e.createObject("Canvas");
  rect(canvas, 0, 0, 1920, 1080);
  Object& panel = e.createObject("Panel", &canvas);
  rect(panel, 0, 0, 1920, 1080);
  panel.setActive(false);
  Object& a = e.createObject("A", &panel);
  Object& b = e.createObject("B", &panel);
  b.setTag("marker");
  b.addComponent<engine::TriggerVolume>();

  button(e, canvas, "Play", menu, "Open");
  button(e, canvas, "Level2", menu, "OpenLevel", Value{2});
  // Here the object is active but its Button is not interactable; Hidden below is the opposite
  // case, an inactive object whose Button is left as it was made.
  button(e, canvas, "Level5", menu, "OpenLevel", Value{5}).interactable = false;
  button(e, canvas, "Next", menu, "Next");
  button(e, canvas, "Later", menu, "Later");
  button(e, canvas, "Bus2", menu, "PickBus", Value{2});
  button(e, canvas, "Hidden", menu, "Open").object().setActive(false);
  button(e, canvas, "LoadAd", ads, "LoadInterstitial");
  button(e, canvas, "ShowAd", ads, "ShowInterstitial");
  button(e, canvas, "LoadReward", ads, "LoadRewarded");
  button(e, canvas, "ShowReward", ads, "ShowRewarded");
  button(e, canvas, "Banner", ads, "ShowBanner");
  button(e, canvas, "HideBanner", ads, "HideBanner");

  Object& coins = e.createObject("Coins", &canvas);
  auto& coinsText = coins.addComponent<Text>();
  coinsText.text = "500";

  Object& volume = e.createObject("Volume", &canvas);
  auto& slider = volume.addComponent<engine::Slider>();
  slider.onValueChanged.bindings.push_back(Binding{Ref<Component>(&menu), "SetVolume", {}});

  Object& wheel = e.createObject("Wheel", &canvas);
  // Offsets and sizes differ between the axes, so a mix-up of x and y shows in what RunnerInput
  // records: half the width is 200, half the height 100.
  rect(wheel, 200, 100, 400, 200);
  wheel.addComponent<RunnerInput>();
  wheel.addComponent<Button>().onClick.bindings.push_back(
      Binding{Ref<Component>(&menu), "Rename", Value{std::string("wheel")}});

  // A consent panel over the screen while it is up: AskConsent shows it; Agree is on it.
  Object& consent = e.createObject("Consent", &canvas);
  rect(consent, 0, 0, 1920, 1080);
  consent.setActive(false);
  button(e, consent, "Agree", menu, "Open");
  Object& ask = e.createObject("AskConsent", &canvas);
  rect(ask, 100, 100, 200, 100);
  auto& askSwitch = ask.addComponent<engine::ObjectSwitch>();
  askSwitch.Target = consent;
  ask.addComponent<Button>().onClick.bindings.push_back(Binding{Ref<Component>(&askSwitch), "SwitchOn", {}});
  ask.addComponent<BackCamRawImage>().Privacy_Panel = consent;

  Object& finish = e.createObject("Finish");
  finish.setTag("finish");
  finish.addComponent<engine::TriggerVolume>();
  finish.addComponent<RunnerMarker>();

  Object& zone = e.createObject("Zone");
  // Closed and Open share the tag "zone", and Closed comes first with its volume disabled, so the
  // Hits of their markers tell which one a touch by tag reached.
  Object& closed = e.createObject("Closed", &zone);
  closed.setTag("zone");
  closed.addComponent<engine::TriggerVolume>().setEnabled(false);
  closed.addComponent<RunnerMarker>();
  Object& open = e.createObject("Open", &zone);
  open.setTag("zone");
  open.addComponent<engine::TriggerVolume>();
  open.addComponent<RunnerMarker>();

  auto red = std::make_shared<engine::Material>();
  red->name = "Red";
  red->color = {1, 0, 0, 1};
  e.addResource(red);
  Object& car = e.createObject("Car");
  car.addComponent<engine::RigidBody>();
  car.addComponent<engine::MeshRenderer>().setMaterial(engine::ResRef<engine::Material>(red));

  Object& parked = e.createObject("Parked");
  parked.addComponent<engine::RigidBody>();
  parked.setActive(false);

  Object& keeper = e.createObject("Keeper");
  // Manager's RunnerTally has Id 1, so the Id that is read tells which of the two an address
  // found.
  keeper.addComponent<RunnerTally>().Id = 2;
  e.keepAcrossScenes(keeper);

  // These come last because the objects, the text and the material must exist first. Items[1] is
  // B, the child with the trigger volume, and Paint shares one material with Car.
  menu.Panel = panel;
  menu.Coins = Ref<Text>(&coinsText);
  menu.Items = engine::Array<engine::ObjectRef>{a, b};
  menu.Prices = engine::Array<int>{100, 250};
  menu.Paint = engine::ResRef<engine::Material>(red);
}

void buildSecond(Engine& e) {
  Object& hello = e.createObject("Hello");
  hello.addComponent<Text>().text = "second";
}

}  // namespace

// The order gives the build index, and a boot opens the first entry.
std::vector<engine::SceneEntry> fixtureScenes() {
  return {engine::SceneEntry{"Splash", {}, buildSplash}, engine::SceneEntry{"Second", {}, buildSecond}};
}

namespace {

TEST_F(RunnerTest, TheFixtureBootsIntoItsFirstScene) {
  auto ok = run(scenario("- expect: [{scene: Splash}, {active: {path: Canvas/Play}}, {inactive: {path: Canvas/Panel}}]"));
  EXPECT_EQ(ok.exitCode, app::kExitPassed) << ok.message;
}

}  // namespace
}  // namespace stopline::test::runner
