// The physics world: bodies resting on the ground, solid scenery, the kinematic freeze,
// placement, trigger volumes found by the steps, a body that leaves the world, and animation
// clips stepped with the physics.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <string>

#include "platform/engine/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Object;
using engine::RigidBody;
using engine::Vec3;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class PhysicsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    world = &engine::installPhysics(eng());
    Object& ground = make("Ground");
    ground.addComponent<engine::GroundPlane>();
    enter(ground);
  }

  // A 2 m crate: a dynamic body with one box collider.
  Object& crate(const std::string& name, Vec3 at, float mass = 50) {
    Object& o = make(name);
    o.localPosition = at;
    o.addComponent<RigidBody>().mass = mass;
    o.addComponent<engine::BoxCollider>().size = {2, 2, 2};
    enter(o);
    return o;
  }
  Object& marker(const std::string& name, Vec3 at, Vec3 size) {
    Object& o = make(name);
    o.localPosition = at;
    o.addComponent<engine::TriggerVolume>().size = size;
    record(o);
    enter(o);
    return o;
  }
  RigidBody& body(Object& o) { return *o.getComponent<RigidBody>(); }
  // Sets the body moving (as a collision would): m/s along +z.
  void shove(Object& o, float speed) {
    frame();  // the body takes part from the next step on
    btRigidBody* b = world->bulletBody(body(o));
    ASSERT_NE(b, nullptr);
    b->setLinearVelocity(btVector3(0, 0, speed));
  }
  void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrameTime))); }
  int entries(const std::string& name) {
    int n = 0;
    for (const auto& line : journal.take())
      if (line.find(name + ".trigger") == 0) ++n;
    return n;
  }

  engine::PhysicsWorld* world = nullptr;
};

TEST_F(PhysicsTest, ABodyFallsAndComesToRestOnTheGround) {
  Object& box = crate("Crate", {0, 5, 0});
  seconds(3);
  EXPECT_NEAR(box.position().y, 1.0f, 0.05f);  // half its size above the ground
  EXPECT_NEAR(body(box).velocity.length(), 0, 0.05f);
  EXPECT_EQ(world->bodyCount(), 1u);
  EXPECT_EQ(world->staticCount(), 1u);
}

TEST_F(PhysicsTest, SceneryIsSolidAndABodyWithoutCollidersIsLeftWhereItIs) {
  Object& wall = make("Wall");
  wall.localPosition = {0, 1, 6};
  wall.addComponent<engine::BoxCollider>().size = {10, 2, 1};
  enter(wall);
  Object& ghost = make("Ghost");
  ghost.localPosition = {5, 4, 0};
  ghost.addComponent<RigidBody>();
  enter(ghost);
  Object& box = crate("Crate", {0, 1, 0});
  shove(box, 8);
  seconds(2);
  EXPECT_LT(box.position().z, 6 - 0.5f - 1 + 0.05f);  // stopped at the wall's face
  EXPECT_EQ(ghost.position().y, 4);
}

TEST_F(PhysicsTest, KinematicHoldsAMovingBodyStillAndReleasingStartsItFromRest) {
  Object& box = crate("Crate", {0, 1, 0});
  shove(box, 6);
  frames(5);
  body(box).isKinematic = true;
  frame();
  const Vec3 held = box.position();
  seconds(1);
  EXPECT_EQ(box.position(), held);
  EXPECT_EQ(body(box).velocity.length(), 0);
  body(box).isKinematic = false;
  frame();
  EXPECT_NEAR(body(box).velocity.z, 0, 1e-3);  // from rest, not with the speed it had
  seconds(1);
  EXPECT_NEAR(box.position().z, held.z, 0.01f);
}

TEST_F(PhysicsTest, PlacingABodyMovesItThereAtRest) {
  Object& box = crate("Crate", {0, 1, 0});
  shove(box, 10);
  frames(3);
  box.setPosition({20, 1, 20});
  box.setEulerAngles({0, 90, 0});
  frame();
  EXPECT_NEAR(box.position().x, 20, 1e-3);
  EXPECT_NEAR(box.position().z, 20, 1e-3);
  EXPECT_NEAR(box.eulerAngles().y, 90, 0.1);
  EXPECT_NEAR(body(box).velocity.z, 0, 0.05);
}

TEST_F(PhysicsTest, ATriggerFiresWhenABodyComesInAndAgainOnlyAfterItLeft) {
  marker("Gate", {0, 1, 10}, {6, 2, 2});
  Object& box = crate("Crate", {0, 1, 0});
  shove(box, 18);
  seconds(3);  // through the gate and on, sliding to a stop
  EXPECT_GT(box.position().z, 12);
  EXPECT_EQ(entries("Gate"), 1);
  box.setPosition({0, 1, 0});
  shove(box, 18);
  seconds(3);
  EXPECT_EQ(entries("Gate"), 1);
}

TEST_F(PhysicsTest, APlacedBodyEntersOnTheNextStepAndStayingInsideFiresNothingMore) {
  marker("Bay", {30, 1, 0}, {6, 2, 6});
  Object& box = crate("Crate", {0, 1, 0});
  frame();
  journal.take();
  box.setPosition({30, 1, 0});
  frame();
  EXPECT_EQ(entries("Bay"), 1);
  seconds(1);
  EXPECT_EQ(entries("Bay"), 0);
}

TEST_F(PhysicsTest, AnInactiveOrDisabledVolumeFiresNothingAndFiresAgainWhenSwitchedBackOn) {
  Object& bay = marker("Bay", {0, 1, 0}, {6, 2, 6});
  auto& volume = *bay.getComponent<engine::TriggerVolume>();
  volume.setEnabled(false);
  crate("Crate", {0, 1, 0});
  seconds(0.5);
  EXPECT_EQ(entries("Bay"), 0);
  volume.setEnabled(true);
  frame();
  EXPECT_EQ(entries("Bay"), 1);
  bay.setActive(false);
  frame();
  bay.setActive(true);  // back on with the body still inside: a new entry
  frame();
  EXPECT_EQ(entries("Bay"), 1);
}

TEST_F(PhysicsTest, ABodyOfSeveralCollidersEntersOnceAndItsOwnVolumesAreSilent) {
  Object& gate = marker("Gate", {0, 1, 8}, {6, 2, 1});
  Object& bus = make("Bus");
  bus.localPosition = {0, 1, 0};
  bus.addComponent<RigidBody>().mass = 900;
  for (float z : {-1.5f, 0.0f, 1.5f}) {
    Object& part = make("Part", bus);
    part.localPosition = {0, 0, z};
    part.addComponent<engine::BoxCollider>().size = {2, 1.5f, 1.4f};
  }
  Object& own = make("Sensor", bus);
  own.addComponent<engine::TriggerVolume>().size = {3, 3, 8};
  record(own);
  enter(bus);
  record(bus);
  shove(bus, 16);
  seconds(3);
  auto lines = journal.take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Gate.trigger(Bus)"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Bus.trigger(Gate)"), 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Sensor.trigger", 0) == 0; }), 0);
  (void)gate;
}

TEST_F(PhysicsTest, ABodyThatLeavesTheWorldIsPutBackWithOneErrorLine) {
  Object& box = crate("Crate", {4, 1, 4});
  seconds(1);
  box.setPosition({4, -30, 4});  // under the ground: it would fall for ever
  frame();
  frame();
  EXPECT_NEAR(box.position().y, 1, 0.1f);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], HasSubstr("RigidBody on 'Crate', physics step: left the world at (4.0, -"));
  EXPECT_THAT(errors()[0], HasSubstr("put back at its last safe place (4.0, 1.0, 4.0)"));
}

// Near the edge is no safe place to come back to: a body that drifts over the edge goes back
// to where it last was well inside, once, and is not over the edge again at once.
TEST_F(PhysicsTest, ABodyThatDriftsOverTheEdgeGoesBackWellInsideIt) {
  Object& box = crate("Crate", {4850, 1, 4});
  seconds(1);
  for (int i = 0; i < 400 && errors().empty(); ++i) {
    world->bulletBody(*box.getComponent<engine::RigidBody>())->setLinearVelocity(btVector3(60, 0, 0));
    world->bulletBody(*box.getComponent<engine::RigidBody>())->activate(true);
    frame();
  }
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], HasSubstr("put back at its last safe place (48"));
  EXPECT_LT(box.position().x, 4900);  // at least 100 m inside the edge
  seconds(1);
  EXPECT_EQ(errors().size(), 1u);
}

TEST_F(PhysicsTest, NoStepsRunWhileTheTimeScaleIsZero) {
  Object& box = crate("Crate", {0, 5, 0});
  eng().time().timeScale = 0;
  seconds(1);
  EXPECT_EQ(box.position().y, 5);
  EXPECT_EQ(world->steps(), 0u);
}

// A door that swings open in 1 s and stays open.
class AnimationTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    door = &make("Door");
    anim = &door->addComponent<engine::AnimationController>();
    anim->times = {0.0f, 1.0f};
    anim->rotations = {Vec3{0, 0, 0}, Vec3{0, 90, 0}};
    anim->positions = {Vec3{0, 0, 0}, Vec3{2, 0, 0}};
    enter(*door);
  }
  Object* door = nullptr;
  engine::AnimationController* anim = nullptr;
};

TEST_F(AnimationTest, PlaysFromItsStartStopsWhenDisabledAndRestartsWhenSwitchedOffAndOnAtOnce) {
  seconds(0.5);
  EXPECT_NEAR(door->localPosition.x, 1, 0.05f);
  seconds(1);
  EXPECT_NEAR(door->localPosition.x, 2, 1e-4f);  // held at its end
  EXPECT_NEAR(door->eulerAngles().y, 90, 0.01f);
  anim->setEnabled(false);
  anim->setEnabled(true);  // at once: from the start again
  frame();
  EXPECT_LT(door->localPosition.x, 0.1f);
  seconds(0.5);
  anim->setEnabled(false);
  const float stoppedAt = door->localPosition.x;
  seconds(1);
  EXPECT_EQ(door->localPosition.x, stoppedAt);
}

TEST_F(AnimationTest, SwitchingItsObjectOnPlaysItFromTheStartAndTimeScaleZeroFreezesIt) {
  seconds(2);
  door->setActive(false);
  door->setActive(true);
  frame();
  EXPECT_LT(door->localPosition.x, 0.1f);
  eng().time().timeScale = 0;
  const float at = door->localPosition.x;
  seconds(1);
  EXPECT_EQ(door->localPosition.x, at);
}

TEST_F(AnimationTest, AnAnimatedColliderMovesTheSceneryWithIt) {
  door->addComponent<engine::BoxCollider>().size = {1, 4, 4};
  frame();
  Object& box = crate("Crate", {6, 1, 0});
  seconds(1);
  auto hit = world->raycast({10, 1, 0}, {-10, 1, 0}, engine::kGroupScenery);
  ASSERT_TRUE(hit.has_value()) << world->staticCount();
  EXPECT_NEAR(hit->point.x, 4, 0.05f);  // the door's collider, 2 m over and turned across the ray
  EXPECT_EQ(hit->object, door);
  (void)box;
}

}  // namespace
}  // namespace stopline::test
