// Rotations as the scene writes them (Euler angles in degrees, y the heading) and the world
// pose of nested objects.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Object;
using engine::Quat;
using engine::Vec3;

// Angles compared on the circle: 0 and 360 are the same heading.
::testing::AssertionResult sameAngle(float actual, float expected, float tolerance = 1e-3f) {
  float d = std::remainder(actual - expected, 360.0f);
  if (std::fabs(d) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not " << expected << " (mod 360)";
}

::testing::AssertionResult near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  if ((actual - expected).length() <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

TEST(EulerTest, AnglesComeBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
    float tolerance = 2e-3f;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 90, 0}, {0, 90, 0}},
      {{0, 370, 0}, {0, 10, 0}},     // a spinning stand's angle after one turn
      {{0, 3645, 0}, {0, 45, 0}},    // ten turns on
      {{0, -90, 0}, {0, 270, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{-30, 200, 10}, {330, 200, 10}},
      {{10, 0, -5}, {10, 0, 355}},
      // Looking straight down or up: the pitch comes from an asin near 1, which in float is
      // good to a few hundredths of a degree only.
      {{90, 30, 0}, {90, 30, 0}, 0.05f},
      {{270, 120, 0}, {270, 120, 0}, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in.x) + ", " + std::to_string(c.in.y) + ", " + std::to_string(c.in.z));
    Vec3 e = Quat::fromEuler(c.in).toEuler();
    for (float a : {e.x, e.y, e.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
    EXPECT_TRUE(sameAngle(e.x, c.out.x, c.tolerance));
    EXPECT_TRUE(sameAngle(e.y, c.out.y, c.tolerance));
    EXPECT_TRUE(sameAngle(e.z, c.out.z, c.tolerance));
    // And the angles read back give the same rotation.
    Vec3 probe{0.3f, -0.5f, 0.8f};
    EXPECT_TRUE(near(Quat::fromEuler(e).rotate(probe), Quat::fromEuler(c.in).rotate(probe), 1e-3f));
  }
}

TEST(EulerTest, RotationsApplyRollThenPitchThenHeading) {
  // Heading 90 turns forward (+z) to +x; pitch 90 tips forward down; roll 90 turns right (+x) up.
  EXPECT_TRUE(near(Quat::fromEuler({0, 90, 0}).rotate({0, 0, 1}), {1, 0, 0}));
  EXPECT_TRUE(near(Quat::fromEuler({90, 0, 0}).rotate({0, 0, 1}), {0, -1, 0}));
  EXPECT_TRUE(near(Quat::fromEuler({0, 0, 90}).rotate({1, 0, 0}), {0, 1, 0}));
  // Pitch, then heading, about the world axes.
  EXPECT_TRUE(near(Quat::fromEuler({90, 90, 0}).rotate({0, 0, 1}), {0, -1, 0}));
  EXPECT_TRUE(near(Quat::fromEuler({90, 90, 0}).rotate({1, 0, 0}), {0, 0, -1}));
  // Roll, then pitch.
  EXPECT_TRUE(near(Quat::fromEuler({90, 0, 90}).rotate({1, 0, 0}), {0, 0, 1}));
}

TEST(EulerTest, ASpinningStandKeepsTurningPast360) {
  // The showroom stand adds to its heading every frame and writes it back.
  engine::engine().reset();
  Object& stand = engine::engine().createObject("Stand");
  float heading = 0;
  for (int frame = 0; frame < 400; ++frame) {
    heading += 2.5f;
    stand.setEulerAngles({0, heading, 0});
    ASSERT_TRUE(sameAngle(stand.eulerAngles().y, heading, 1e-2f)) << "frame " << frame;
  }
  EXPECT_TRUE(sameAngle(stand.eulerAngles().y, 280));  // 1000 degrees
  // Reading the angle back and adding to it drifts by no more than rounding.
  for (int frame = 0; frame < 400; ++frame) stand.setEulerAngles({0, stand.eulerAngles().y + 2.5f, 0});
  EXPECT_TRUE(sameAngle(stand.eulerAngles().y, 280 + 1000, 0.05f));
  EXPECT_TRUE(sameAngle(stand.eulerAngles().x, 0, 1e-2f));
  EXPECT_TRUE(sameAngle(stand.eulerAngles().z, 0, 1e-2f));
  engine::engine().reset();
}

TEST(QuatTest, AQuaternionTimesItsInverseIsNoRotation) {
  Quat q = Quat::fromEuler({20, 130, -40});
  Quat id = q * q.inverse();
  EXPECT_NEAR(id.w, 1, 1e-6);
  EXPECT_TRUE(near(id.rotate({1, 2, 3}), {1, 2, 3}));
  EXPECT_EQ(Quat::axisAngle({0, 0, 0}, 45), Quat{});  // no axis: no rotation
  EXPECT_NEAR((Quat{2, 0, 0, 0}.normalized().w), 1, 1e-6);
}

class TransformTest : public EngineTest {};

TEST_F(TransformTest, AChildsWorldPoseFollowsItsParents) {
  Object& bus = make("Bus");
  bus.localPosition = {10, 0, 0};
  bus.setEulerAngles({0, 90, 0});
  bus.localScale = {2, 2, 2};
  Object& door = make("Door", bus);
  door.localPosition = {1, 0, 0};
  door.localRotation = Quat::fromEuler({0, 90, 0});
  Object& handle = make("Handle", door);
  handle.localPosition = {0, 0, 1};

  EXPECT_TRUE(near(door.position(), {10, 0, -2}));
  EXPECT_TRUE(sameAngle(door.eulerAngles().y, 180));
  EXPECT_TRUE(near(door.lossyScale(), {2, 2, 2}));
  // Handle: one unit forward of the door, scaled by 2, turned by 180.
  EXPECT_TRUE(near(handle.position(), {10, 0, -4}));

  // Placing in world space writes the local pose that gives it.
  handle.setPosition({0, 5, 0});
  EXPECT_TRUE(near(handle.position(), {0, 5, 0}));
  handle.setRotation(Quat::fromEuler({0, 30, 0}));
  EXPECT_TRUE(sameAngle(handle.eulerAngles().y, 30));
  EXPECT_TRUE(sameAngle(handle.localRotation->toEuler().y, 210));

  // Turning the bus carries its children along.
  bus.setEulerAngles({0, 0, 0});
  EXPECT_TRUE(near(door.position(), {12, 0, 0}));
  EXPECT_TRUE(sameAngle(door.eulerAngles().y, 90));
}

TEST_F(TransformTest, MovingUnderAnotherParentKeepsTheWorldPose) {
  Object& a = make("A");
  a.localPosition = {1, 2, 3};
  a.setEulerAngles({0, 45, 0});
  Object& b = make("B");
  b.localPosition = {-4, 0, 7};
  b.setEulerAngles({0, -60, 0});
  Object& item = make("Item", a);
  item.localPosition = {0, 1, 2};
  Vec3 before = item.position();
  float heading = item.eulerAngles().y;

  item.setParent(&b);
  EXPECT_TRUE(near(item.position(), before));
  EXPECT_TRUE(sameAngle(item.eulerAngles().y, heading));
  item.setParent(&item);  // never under itself
  EXPECT_EQ(item.parent(), &b);
}


// The world pose walked up the local poses afresh, to hold the kept one against.
struct Fresh {
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};
Fresh freshWorld(const Object& o) {
  Quat lr = o.localRotation;
  if (!o.parent()) return {o.localPosition, lr, o.localScale};
  Fresh p = freshWorld(*o.parent());
  Vec3 local = o.localPosition;
  return {p.position + p.rotation.rotate(local.scaled(p.scale)), (p.rotation * lr).normalized(),
          p.scale.scaled(o.localScale)};
}

TEST_F(TransformTest, AKeptWorldPoseIsComputedAgainAfterEveryChangeOnTheWayUp) {
  // Town > Depot > Bus > Door > Handle, and a Yard beside the town.
  Object& town = make("Town");
  Object& depot = make("Depot", town);
  Object& bus = make("Bus", depot);
  Object& door = make("Door", bus);
  Object& handle = make("Handle", door);
  Object& yard = make("Yard");
  town.localPosition = {100, 0, 0};
  depot.setEulerAngles({0, 30, 0});
  bus.localPosition = {5, 0, 2};
  door.localPosition = {1, 1, 0};
  handle.localPosition = {0, 0, 0.5f};
  yard.localPosition = {-50, 0, 20};
  yard.setEulerAngles({0, -90, 0});
  std::vector<Object*> all{&town, &depot, &bus, &door, &handle, &yard};

  struct Change {
    const char* what;
    std::function<void()> apply;
    std::vector<Object*> moved;  // whose stamps move on
  };
  const std::vector<Change> changes = {
      {"the root's position", [&] { town.localPosition = {90, 0, 10}; }, {&town, &depot, &bus, &door, &handle}},
      {"a middle object's rotation", [&] { bus.localRotation = Quat::fromEuler({0, 45, 0}); }, {&bus, &door, &handle}},
      {"a middle object's scale", [&] { depot.localScale = {2, 1, 2}; }, {&depot, &bus, &door, &handle}},
      {"a world placement", [&] { door.setPosition({0, 3, 0}); }, {&door, &handle}},
      {"a world turn", [&] { bus.setRotation(Quat::fromEuler({0, 10, 0})); }, {&bus, &door, &handle}},
      {"a copy of another's pose", [&] { door.localRotation = yard.localRotation; }, {&door, &handle}},
      {"the leaf alone", [&] { handle.localPosition = {0, 1, 0}; }, {&handle}},
      {"a move under another parent", [&] { bus.setParent(&yard); }, {&bus, &door, &handle}},
      {"the new parent's turn", [&] { yard.setEulerAngles({0, 180, 0}); }, {&yard, &bus, &door, &handle}},
      {"the old parent's turn", [&] { depot.setEulerAngles({0, 0, 0}); }, {&depot}},
      {"a move to the roots", [&] { door.setParent(nullptr); }, {&door, &handle}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    for (Object* o : all) o->position();  // every pose kept before the change
    std::vector<uint32_t> stamps;
    for (Object* o : all) stamps.push_back(o->poseStamp());
    c.apply();
    for (std::size_t i = 0; i < all.size(); ++i) {
      Object& o = *all[i];
      SCOPED_TRACE(o.name());
      Fresh f = freshWorld(o);
      EXPECT_TRUE(near(o.position(), f.position));
      EXPECT_TRUE(near(o.lossyScale(), f.scale));
      EXPECT_NEAR(std::fabs(o.rotation().w * f.rotation.w + o.rotation().x * f.rotation.x +
                            o.rotation().y * f.rotation.y + o.rotation().z * f.rotation.z),
                  1, 1e-5);
      bool moved = std::find(c.moved.begin(), c.moved.end(), &o) != c.moved.end();
      EXPECT_EQ(o.poseStamp() != stamps[i], moved);
    }
  }
}

TEST_F(TransformTest, ActiveInTheHierarchyFollowsEveryChangeOnTheWayUp) {
  Object& level = make("Level");
  Object& group = make("Group", level);
  Object& car = make("Car", group);
  Object& shelf = make("Shelf");
  struct Step {
    const char* what;
    std::function<void()> apply;
    bool carActive;
  };
  const std::vector<Step> steps = {
      {"all on", [] {}, true},
      {"the root off", [&] { level.setActive(false); }, false},
      {"the group off too", [&] { group.setActive(false); }, false},
      {"the root on, the group still off", [&] { level.setActive(true); }, false},
      {"the group on", [&] { group.setActive(true); }, true},
      {"under a switched-off parent", [&] { shelf.setActive(false); car.setParent(&shelf); }, false},
      {"that parent on", [&] { shelf.setActive(true); }, true},
      {"itself off", [&] { car.setActive(false); }, false},
      {"back under the group, still off itself", [&] { car.setParent(&group); }, false},
      {"itself on", [&] { car.setActive(true); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    car.activeInHierarchy();  // the answer kept before the change
    s.apply();
    EXPECT_EQ(car.activeInHierarchy(), s.carActive);
  }
}

}  // namespace
}  // namespace stopline::test
