// A passenger carried along by a clip walks: its legs and arms swing in opposite pairs while it
// moves, it turns to face the way it goes, and it stands still again at the end - here inside a
// taxi, where it is not drawn.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "app/headless/boot.h"
#include "game/person_walk.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"

namespace stopline {
namespace {

namespace fs = std::filesystem;

class PersonWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::quiet(true);
    file = fs::temp_directory_path() / ("stopline-walk-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".yaml");
    // Walks 4 m along +x in 3 s, into a held taxi, then stands.
    std::ofstream(file) << R"(scene: Walk
objects:
  - {name: Cam, components: [{Camera: {}}]}
  - {copy: DrivableTaxi0, name: Taxi, position: [4, 0, 0], components: [{RigidBody: {isKinematic: true}}]}
  - copy: Passenger
    name: P
    components: [{AnimationController: {times: [0, 3], positions: [[0, 0, 0], [4, 0, 0]]}}]
)";
    app::BootOptions o;
    o.startScene = file;
    session = app::bootGame(engine::engine(), o);
  }
  void TearDown() override {
    session.reset();
    engine::engine().reset();
    fs::remove(file);
    engine::log::quiet(false);
  }
  engine::Object& find(const char* path) { return *engine::engine().findByPath(path); }
  // The limb's swing about x, in degrees (forward positive).
  float swingOf(const char* path) {
    const engine::Vec3 down = find(path).localRotation.rotate({0, -1, 0});
    return std::atan2(down.z, -down.y) * 57.29578f;
  }
  fs::path file;
  std::unique_ptr<app::GameSession> session;
};

TEST_F(PersonWalkTest, TheLimbsSwingInStepWhileItWalksAndItIsNotDrawnInsideAVehicle) {
  auto drawn = [&] { return find("P/Body").getComponent<engine::MeshRenderer>()->enabled(); };
  float widestLeg = 0;
  bool opposite = true;
  for (int i = 0; i < 75; ++i) {  // 2.5 s of the walk
    session->frame(1.0 / 30);
    const float l = swingOf("P/LegLeft"), r = swingOf("P/LegRight");
    const float al = swingOf("P/ArmLeft");
    widestLeg = std::max(widestLeg, std::fabs(l));
    if (std::fabs(l) > 3) opposite = opposite && l * r < 0 && l * al < 0;  // legs against each other, arm against leg
    if (find("P").position().x < 2) {
      EXPECT_TRUE(drawn()) << "still outside the taxi";
    }
  }
  EXPECT_GT(widestLeg, 15);
  EXPECT_TRUE(opposite);
  // Facing +x, the way it walks.
  const engine::Vec3 facing = find("P").rotation().rotate({0, 0, 1});
  EXPECT_GT(facing.x, 0.95f);

  for (int i = 0; i < 45; ++i) session->frame(1.0 / 30);  // arrived and standing for a while
  EXPECT_NEAR(find("P").position().x, 4, 1e-3);
  EXPECT_LT(std::fabs(swingOf("P/LegLeft")), 1);
  EXPECT_LT(std::fabs(swingOf("P/ArmRight")), 1);
  EXPECT_GT(find("P").rotation().rotate({0, 0, 1}).x, 0.95f);  // keeps its facing
  EXPECT_FALSE(drawn()) << "inside the taxi";
  EXPECT_FALSE(find("P/LegLeft").getComponent<engine::MeshRenderer>()->enabled());

  // Shown again elsewhere (the next stop's group), it is drawn again.
  find("P").setActive(false);
  find("Taxi").setActive(false);
  session->frame(1.0 / 30);
  find("P").setActive(true);
  session->frame(1.0 / 30);
  EXPECT_TRUE(drawn());
}

}  // namespace
}  // namespace stopline
