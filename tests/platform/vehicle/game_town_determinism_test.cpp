// The game's own town, played twice from a fresh start with the same inputs, gives the same
// trajectory bit for bit: every rigid body's pose after every frame (the bus, the traffic
// going round, the parked cars) and every trigger entry in the order the steps buffered it.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/headless/boot.h"
#include "app/headless/runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"

namespace stopline::test {
namespace {

using engine::Object;

// The first bus route's start: the autopilot to the objective and on to the first stop, held
// there, then steered by hand through the traffic.
constexpr const char* kDrive = R"(name: the first bus route, twice
ads: {fill: false}
prefs: {privacy: 1}
steps:
  - until: {scene: MainMenu, within: 10}
  - press: UIManager.SelectACarOn
  - press: UIManager.BusSelectionOn
  - press: BusDataAssetChanger.SelectBus
  - press: UIManager.BusDrvngLvlsOn
  - press: {call: BusDrivingLvLselection.OpenLevel, arg: 0}
  - until: {scene: GameScene, within: 6}
  - wait: 1.1
  - drive_to: {tag: ObjectivePanel, within: 20}
  - press: GameLevelsManager.CloseObjectivePanel
  - drive_to: {tag: busdlevel1task1, within: 60}
  - wait: 4.5
  - drive: {throttle: 0.7, steer: 0.3, seconds: 4}
)";

struct Trajectory {
  std::uint64_t poses = 1469598103934665603ull;
  std::uint64_t entries = 1469598103934665603ull;
  int frames = 0;
  int entryCount = 0;
};

void mix(std::uint64_t& h, const void* data, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
}

// Hashes the poses of every rigid body after each frame.
class Recorder : public app::ScenarioScreen {
 public:
  Recorder(engine::Engine& e, Trajectory& t) : engine_(e), t_(t) {
    if (auto* physics = engine::PhysicsWorld::of(e))
      listener_ = physics->addEntryListener([this](Object& body, Object& trigger) {
        std::string pair = body.path() + ">" + trigger.path();
        mix(t_.entries, pair.data(), pair.size());
        ++t_.entryCount;
      });
  }
  ~Recorder() override {
    if (auto* physics = engine::PhysicsWorld::of(engine_)) physics->removeEntryListener(listener_);
  }
  void frameDone() override {
    if (bodies_.empty() || engine_.sceneId() != sceneId_) {
      sceneId_ = engine_.sceneId();
      bodies_.clear();
      engine_.forEachObject([&](Object& o) {
        if (o.getComponent<engine::RigidBody>()) bodies_.push_back(o.ref());
      });
    }
    for (auto& ref : bodies_) {
      Object* o = ref.get();
      if (!o || !o->activeInHierarchy()) continue;
      engine::Vec3 p = o->position();
      engine::Quat q = o->rotation();
      float f[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
      mix(t_.poses, f, sizeof f);
    }
    ++t_.frames;
  }
  std::optional<std::string> screenshot(const std::filesystem::path&) override { return "nothing is drawn"; }

 private:
  engine::Engine& engine_;
  Trajectory& t_;
  int listener_ = 0;
  int sceneId_ = -1;
  std::vector<engine::ObjectRef> bodies_;
};

Trajectory play() {
  Trajectory t;
  app::RunOptions o;
  o.screen = [&t](app::GameSession& session) { return std::make_unique<Recorder>(session.engine(), t); };
  auto result = app::runScenarioText(kDrive, "town.yaml", o);
  EXPECT_EQ(result.exitCode, app::kExitPassed) << result.message;
  return t;
}

TEST(GameTownDeterminism, TheSameRunTwiceGivesTheSameTrajectoryAndTheSameEntries) {
  engine::log::quiet(true);
  Trajectory first = play();
  Trajectory second = play();
  engine::engine().reset();
  engine::log::quiet(false);
  EXPECT_GT(first.frames, 1000);
  EXPECT_GE(first.entryCount, 2);  // the objective and the first stop at least
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.entryCount, second.entryCount);
  EXPECT_EQ(first.entries, second.entries);
  EXPECT_EQ(first.poses, second.poses);
  // Written when run by hand: the same numbers before and after a change to the engine that
  // must not change what the game does.
  RecordProperty("poses", std::to_string(first.poses));
  RecordProperty("entries", std::to_string(first.entries));
}

}  // namespace
}  // namespace stopline::test
