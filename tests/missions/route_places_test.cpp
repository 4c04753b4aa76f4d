// Where the game scene puts its bus routes and cargo runs: each route starts on its own Start
// somewhere of its own and stops in its own district of the town, at a shelter of that district,
// and no two runs share a start, a pick-up or a delivery. A route copied from another and never
// moved, or a stop left in a neighbour's street, fails here.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_loader.h"

namespace stopline::test {
namespace {

using engine::engine;
using engine::Object;
using engine::Vec3;

float flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class RoutePlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::quiet(true);
    engine().reset();
    try {
      assets_ = scene::loadGameAssets(engine(), scene::defaultAssetsDir());
      engine().loadFirstScene(2);
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
  }
  void TearDown() override {
    engine().reset();
    engine::log::quiet(false);
  }

  Object& at(const std::string& path) {
    Object* o = engine().findByPath(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  // The first object under `root` (itself included) carrying `tag`.
  Object* tagged(Object& root, const std::string& tag) {
    if (root.tag() == tag) return &root;
    for (Object* c : root.children())
      if (Object* found = tagged(*c, tag)) return found;
    return nullptr;
  }
  // Where the level handler puts the vehicle: the level's child 0, which must be its Start
  // (a checkpoint listed first would put the vehicle inside that checkpoint instead).
  Vec3 startOf(Object& level) {
    EXPECT_FALSE(level.children().empty());
    if (level.children().empty()) return {};
    Object& first = *level.children()[0];
    EXPECT_EQ(first.name(), "Start") << level.path() << " puts its vehicle on its first child";
    return first.position();
  }
  // How near `p` comes to the district: to the nearest of its buildings and props.
  float toDistrict(const std::string& district, const Vec3& p) {
    float best = std::numeric_limits<float>::infinity();
    for (Object* c : at("Town/" + district).children()) best = std::min(best, flat(c->position(), p));
    return best;
  }

  scene::GameAssets assets_;
};

struct Route {
  const char* level;     // under Levels/BusDrivingLvls
  const char* district;  // under Town
  const char* stops[2];  // the tags of its two stops
};
const Route kRoutes[] = {
    {"Level0", "TownCentre", {"busdlevel1task1", "busdlevel1task2"}},
    {"Level1", "HarbourFront", {"busdlvl2", "busdlvl2task2"}},
    {"Level2", "OldTown", {"busdlevel3task1", "busdlevel3task2"}},
    {"Level3", "GardenSuburb", {"busdlevel4task1", "busdlevel4task2"}},
    {"Level4", "Uptown", {"busdlevel5task1", "busdlevel5task2"}},
};

TEST_F(RoutePlaces, EachBusRouteStartsApartAndStopsInItsOwnDistrictAtItsShelters) {
  std::vector<Vec3> starts;
  std::vector<std::vector<Vec3>> stops;
  for (const Route& r : kRoutes) {
    SCOPED_TRACE(r.level);
    Object& level = at(std::string("Levels/BusDrivingLvls/") + r.level);
    starts.push_back(startOf(level));
    stops.emplace_back();
    for (const char* tag : r.stops) {
      Object* stop = tagged(level, tag);
      ASSERT_NE(stop, nullptr) << tag;
      const Vec3 p = stop->position();
      stops.back().push_back(p);
      // In its own district, nearer it than any other route's.
      const float own = toDistrict(r.district, p);
      EXPECT_LT(own, 45) << tag << " lies " << own << " m from " << r.district;
      for (const Route& other : kRoutes) {
        if (std::string(other.district) != r.district) {
          EXPECT_LT(own, toDistrict(other.district, p)) << tag << " lies nearer " << other.district;
        }
      }
      // A shelter of the town's stands on the pavement beside it.
      float shelter = std::numeric_limits<float>::infinity();
      for (Object* s : at("Town/Stops").children()) shelter = std::min(shelter, flat(s->position(), p));
      EXPECT_LT(shelter, 7) << tag << " has no shelter beside it";
    }
  }
  for (std::size_t i = 0; i < starts.size(); ++i)
    for (std::size_t j = i + 1; j < starts.size(); ++j) {
      EXPECT_GT(flat(starts[i], starts[j]), 40) << kRoutes[i].level << " and " << kRoutes[j].level << " start together";
      for (const Vec3& a : stops[i])
        for (const Vec3& b : stops[j])
          EXPECT_GT(flat(a, b), 40) << kRoutes[i].level << " and " << kRoutes[j].level << " share a stop";
    }
}

TEST_F(RoutePlaces, NoTwoCargoRunsShareAStartAPickUpOrADelivery) {
  // The car-driving levels that are cargo runs, with their run's number (level 1 is the police).
  const std::pair<const char*, int> runs[] = {{"Level0", 1}, {"Level2", 2}, {"Level3", 3}, {"Level4", 4}, {"Level5", 5}};
  std::vector<Vec3> starts;
  std::vector<std::vector<Vec3>> places;
  for (auto [name, run] : runs) {
    SCOPED_TRACE(name);
    Object& level = at(std::string("Levels/CarDrivingLvls/") + name);
    starts.push_back(startOf(level));
    places.emplace_back();
    for (int task : {1, 2}) {
      const std::string tag = "cardlevel" + std::to_string(run) + "task" + std::to_string(task);
      Object* point = tagged(level, tag);
      ASSERT_NE(point, nullptr) << tag;
      places.back().push_back(point->position());
    }
    EXPECT_GT(flat(places.back()[0], places.back()[1]), 100) << "a run's delivery lies a drive away from its pick-up";
  }
  for (std::size_t i = 0; i < starts.size(); ++i)
    for (std::size_t j = i + 1; j < starts.size(); ++j) {
      EXPECT_GT(flat(starts[i], starts[j]), 40) << runs[i].first << " and " << runs[j].first << " start together";
      for (const Vec3& a : places[i])
        for (const Vec3& b : places[j])
          EXPECT_GT(flat(a, b), 25) << runs[i].first << " and " << runs[j].first << " share a pick-up or a delivery";
    }
}

}  // namespace
}  // namespace stopline::test
