// The game's parking levels as the game scene holds them: the levels of a mode differ (no two
// start the vehicle where another does, facing the same way, and no two have their bay in the
// same place the same way round), each bay's end volume is shut inside the area its objective's
// OK reveals and lies in the bay, and each level's play area holds everything of the level the
// vehicle is driven to (its start, objective, bay and every waypoint of its way in).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/level_handlers.h"
#include "game/parking_bay.h"
#include "game/play_area.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_loader.h"
#include "platform/vehicle/road_graph.h"

namespace stopline::test {
namespace {

struct Pose {
  float x, z, heading;  // heading: degrees from +z towards +x
};

Pose poseOf(const engine::Object& o) {
  const engine::Vec3 p = o.position(), f = o.rotation().rotate({0, 0, 1});
  return {p.x, p.z, std::atan2(f.x, f.z) * engine::kDegreesPerRadian};
}

// Two poses are the same place when they are less than 15 m apart and face within 45° of each
// other: a player starting there sees the same picture.
bool samePlace(const Pose& a, const Pose& b) {
  const float apart = std::hypot(a.x - b.x, a.z - b.z);
  float turn = std::fabs(a.heading - b.heading);
  turn = std::fmod(turn, 360.0f);
  turn = std::min(turn, 360 - turn);
  return apart < 15 && turn < 45;
}

bool under(const engine::Object* o, const engine::Object* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

class ParkingLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::quiet(true);
    engine::engine().reset();
    game_ = scene::loadGameAssets(engine::engine(), scene::defaultAssetsDir());
    engine::engine().loadFirstScene(2);  // the game scene
  }
  void TearDown() override {
    engine::engine().reset();
    engine::log::quiet(false);
  }
  scene::GameAssets game_;
};

TEST_F(ParkingLevels, EachModesLevelsStartAndParkInPlacesOfTheirOwnAndEndOnlyInTheirRevealedBay) {
  const struct {
    const char* mode;
    std::size_t levels;
  } modes[] = {{"Levels/BusParkingLvls", 5}, {"Levels/CarParkingLvls", 5}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    engine::Object* root = engine::engine().findByPath(m.mode);
    ASSERT_NE(root, nullptr);
    auto* handler = root->getComponent<ModeLevelHandler>();
    ASSERT_NE(handler, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(handler->levels.length()), m.levels);

    std::vector<Pose> starts, bays;
    for (long long i = 0; i < handler->levels.length(); ++i) {
      engine::Object* level = handler->levels[i].get();
      ASSERT_NE(level, nullptr);
      SCOPED_TRACE(level->path());
      engine::Object* start = level->findChild("Start");
      engine::Object* bayObject = level->findChild("Bay");
      engine::Object* objective = level->findChild("Objective");
      ASSERT_TRUE(start && bayObject && objective);
      auto* bay = bayObject->getComponent<ParkingBay>();
      ASSERT_NE(bay, nullptr);
      bay->layOut();
      starts.push_back(poseOf(*start));
      bays.push_back(poseOf(*bayObject));

      // The end: inside the area the OK reveals, which is shut until then, and in the bay.
      ASSERT_TRUE(bay->end && bay->area);
      EXPECT_TRUE(under(bay->end.get(), bay->area.get()));
      EXPECT_FALSE(bay->area->activeSelf());
      const engine::Vec3 end = bayObject->rotation().inverse().rotate(bay->end->position() - bayObject->position());
      EXPECT_LT(std::fabs(end.x), bay->size.x / 2);
      EXPECT_LT(std::fabs(end.z), bay->size.z / 2);

      // The play area: everything the vehicle is driven to lies inside it.
      auto* area = level->getComponent<PlayArea>();
      ASSERT_NE(area, nullptr);
      EXPECT_EQ(area->start.get(), start);
      std::vector<const engine::Object*> visited{start, objective, bayObject};
      for (engine::Object* child : level->children())
        if (child->getComponent<vehicle::RoadNode>()) visited.push_back(child);
      for (const engine::Object* o : visited) EXPECT_TRUE(area->contains(o->position())) << o->path() << " lies outside the play area";
    }
    for (std::size_t a = 0; a < starts.size(); ++a)
      for (std::size_t b = a + 1; b < starts.size(); ++b) {
        EXPECT_FALSE(samePlace(starts[a], starts[b])) << "levels " << a << " and " << b << " start in the same place";
        EXPECT_FALSE(samePlace(bays[a], bays[b])) << "levels " << a << " and " << b << " have their bay in the same place";
      }
  }
}

}  // namespace
}  // namespace stopline::test
