// The vehicle package in the test town (tests/fixtures/drive_loop.yaml): how the bus and the
// taxi drive, the can-control flag, the kinematic freeze, the follow camera, the driving HUD,
// traffic, the autopilot, and the same drive giving the same world twice.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/headless/boot.h"
#include "app/headless/runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/controller_mode.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/guide_arrow.h"
#include "platform/vehicle/road_graph.h"
#include "platform/vehicle/traffic.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::test {
namespace {

namespace fs = std::filesystem;
using engine::Object;
using engine::Vec3;
using vehicle::DriverInput;
using vehicle::VehicleController;
using ::testing::HasSubstr;

fs::path townFile() { return fs::path(STOPLINE_ASSETS_DIR).parent_path() / "tests" / "fixtures" / "drive_loop.yaml"; }

constexpr double kDt = 1.0 / 30.0;

class TownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::quiet(true);
    vehicle::resetControllerMode();
    app::BootOptions o;
    o.startScene = townFile();
    session = app::bootGame(engine::engine(), o);
  }
  void TearDown() override {
    session.reset();
    engine::engine().reset();
    vehicle::resetControllerMode();
    engine::log::quiet(false);
  }

  engine::Engine& eng() { return engine::engine(); }
  Object& find(const std::string& path) {
    Object* o = eng().findByPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  VehicleController& vehicleAt(const std::string& path) { return *find(path).getComponent<VehicleController>(); }
  void seconds(double s) {
    for (int i = static_cast<int>(std::lround(s / kDt)); i > 0; --i) session->frame(kDt);
  }
  void hold(VehicleController& v, DriverInput in) {
    v.setDriver([in](VehicleController&, float) { return in; });
  }
  float heading(const Object& o) const {
    Vec3 f = o.rotation().rotate({0, 0, 1});
    return std::atan2(f.x, f.z) * 57.2957795f;
  }

  std::unique_ptr<app::GameSession> session;
};

TEST_F(TownTest, TheBusPullsAwaySlowerAndTurnsWiderThanTheTaxi) {
  // Both from rest on the long straights, full throttle, then full right lock at speed.
  VehicleController& bus = vehicleAt("Bus");
  VehicleController& taxi = vehicleAt("Taxi");
  hold(bus, {1, 0, 0, false});
  hold(taxi, {1, 0, 0, false});
  seconds(3);
  const float busSpeed = bus.speed(), taxiSpeed = taxi.speed();
  EXPECT_GT(busSpeed, 15);  // km/h
  EXPECT_GT(taxiSpeed, busSpeed * 1.5f);

  hold(bus, {0.3f, 0, 1, false});
  hold(taxi, {0.3f, 0, 1, false});
  const float busStart = heading(bus.object()), taxiStart = heading(taxi.object());
  seconds(1.5);
  float busTurn = std::remainder(heading(bus.object()) - busStart, 360.0f);
  float taxiTurn = std::remainder(heading(taxi.object()) - taxiStart, 360.0f);
  EXPECT_GT(busTurn, 5);  // to the right: the heading grows
  EXPECT_GT(taxiTurn, busTurn);
  EXPECT_GT(bus.steerAngle(), 5);
}

TEST_F(TownTest, BrakeHeldAtAStandstillReversesAndCanControlFalseBrakesToAStop) {
  VehicleController& taxi = vehicleAt("Taxi");
  hold(taxi, {0, 1, 0, false});
  seconds(2);
  EXPECT_LT(taxi.speed(), -5);  // backwards

  hold(taxi, {1, 0, 0, false});
  seconds(4);
  ASSERT_GT(taxi.speed(), 30);
  taxi.canControl = false;  // the throttle is still held: it is ignored
  seconds(4);
  EXPECT_NEAR(taxi.speed(), 0, 0.5f);
}

TEST_F(TownTest, MakingAMovingBusKinematicHoldsItAndReleasingStartsFromRest) {
  VehicleController& bus = vehicleAt("Bus");
  auto& body = *bus.object().getComponent<engine::RigidBody>();
  hold(bus, {1, 0, 0, false});
  seconds(3);
  body.isKinematic = true;
  session->frame(kDt);
  const Vec3 held = bus.object().position();
  seconds(2);
  EXPECT_EQ(bus.object().position(), held);
  EXPECT_EQ(bus.speed(), 0);
  bus.setDriver(nullptr);
  body.isKinematic = false;
  seconds(1);
  EXPECT_LT((bus.object().position() - held).length(), 0.3f);
}

TEST_F(TownTest, TheWheelsTurnAndTheFrontOnesSteer) {
  VehicleController& taxi = vehicleAt("Taxi");
  Object& front = find("Taxi/Model/Wheels/FrontLeft");
  Object& rear = find("Taxi/Model/Wheels/RearLeft");
  hold(taxi, {1, 0, 1, false});
  seconds(1);
  auto relative = [&](Object& w) { return std::remainder(heading(w) - heading(taxi.object()), 360.0f); };
  EXPECT_GT(relative(front), 10);
  EXPECT_NEAR(relative(rear), 0, 2);
  const engine::Quat before = rear.localRotation;
  seconds(0.1);
  EXPECT_FALSE(rear.localRotation == before);  // rolling
}

// The lamps follow the driving: brake lamps against the motion, reverse lamps with the brake
// held at a standstill, the indicator of the side steered to (blinking), and a hold at a stop
// blinks both indicators and plays the bus's door clip once.
TEST_F(TownTest, TheLampsShowBrakingReversingTurningAndAHold) {
  VehicleController& taxi = vehicleAt("Taxi");
  auto lit = [&](const char* lamp) { return find(std::string("Taxi/Model/Lamps/") + lamp).activeSelf(); };
  // Over one second: was the lamp seen lit, and seen dark?
  auto blinks = [&](const char* lamp) {
    bool on = false, off = false;
    for (int i = 0; i < 30; ++i) {
      session->frame(kDt);
      (lit(lamp) ? on : off) = true;
    }
    return on && off;
  };
  hold(taxi, {1, 0, 0, false});
  seconds(2);
  EXPECT_FALSE(lit("Brake"));
  EXPECT_FALSE(lit("Reverse"));
  hold(taxi, {0, 1, 0, false});
  seconds(0.2);
  EXPECT_TRUE(lit("Brake"));
  EXPECT_FALSE(lit("Reverse"));
  seconds(3);  // stopped, the brake still held: reversing
  EXPECT_LT(taxi.speed(), -1);
  EXPECT_TRUE(lit("Reverse"));
  EXPECT_FALSE(lit("Brake"));

  hold(taxi, {0.5f, 0, -1, false});
  EXPECT_TRUE(blinks("IndicatorLeft"));
  EXPECT_FALSE(lit("IndicatorRight"));
  hold(taxi, {0.5f, 0, 1, false});
  EXPECT_TRUE(blinks("IndicatorRight"));
  EXPECT_FALSE(lit("IndicatorLeft"));
  hold(taxi, {0, 0, 0, false});
  seconds(0.5);
  EXPECT_FALSE(lit("IndicatorLeft") || lit("IndicatorRight"));

  // Held at a stop: hazards, and the bus's door slides open and shut again.
  VehicleController& bus = vehicleAt("Bus");
  Object& door = find("Bus/Model/Door");
  const Vec3 shut = door.localPosition;
  bus.object().getComponent<engine::RigidBody>()->isKinematic = true;
  float furthest = 0;
  bool together = true, seen = false;
  for (int i = 0; i < 60; ++i) {
    session->frame(kDt);
    seen = seen || find("Bus/Model/Body/Lamps/IndicatorLeft").activeSelf();
    furthest = std::max(furthest, (door.localPosition - shut).length());
    together = together && find("Bus/Model/Body/Lamps/IndicatorLeft").activeSelf() ==
                               find("Bus/Model/Body/Lamps/IndicatorRight").activeSelf();
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(together);
  EXPECT_GT(furthest, 0.8f);
  seconds(4);
  EXPECT_LT((door.localPosition - shut).length(), 0.01f);
}

TEST_F(TownTest, TheFollowCameraRidesBehindTheBusAndLooksAtIt) {
  VehicleController& bus = vehicleAt("Bus");
  hold(bus, {1, 0, 0.4f, false});
  seconds(4);
  bus.setDriver(nullptr);
  seconds(3);  // let it settle behind
  Object& cam = find("FollowCam");
  auto& follow = *cam.getComponent<vehicle::FollowCamera>();
  Vec3 back = bus.object().position() - cam.position();
  Vec3 fwd = bus.forward();
  EXPECT_GT(back.x * fwd.x + back.z * fwd.z, follow.distance);  // behind the rear, by at least the distance
  EXPECT_GT(cam.position().y, bus.object().position().y + follow.height);
  Vec3 look = cam.rotation().rotate({0, 0, 1});
  EXPECT_GT(look.dot(back * (1 / back.length())), 0.95f);

  bus.object().setPosition({27.5f, 0, 30});  // placed far away: the camera is there at once
  session->frame(kDt);
  EXPECT_LT((cam.position() - bus.object().position()).length(), 30);
}

TEST_F(TownTest, CamerasWithoutATargetFollowTheFirstActiveVehicleUnderTheirParent) {
  Object& cams = eng().createObject("Cams");
  Object& followObject = eng().createObject("Follow", &cams);
  auto& follow = followObject.addComponent<vehicle::FollowCamera>();
  Object& mapObject = eng().createObject("Map", &cams);
  auto& map = mapObject.addComponent<vehicle::OverheadCamera>();
  map.height = 50;
  Object& vehicles = eng().createObject("Vehicles");
  eng().enterWorld(vehicles);
  find("Bus").setParent(&vehicles);
  find("Taxi").setParent(&vehicles);
  find("Vehicles/Bus").setActive(false);
  follow.vehicles = vehicles;
  map.vehicles = vehicles;
  eng().enterWorld(cams);
  session->frame(kDt);
  EXPECT_EQ(follow.target.get(), &vehicleAt("Vehicles/Taxi"));
  Object& taxi = find("Vehicles/Taxi");
  EXPECT_NEAR((mapObject.position() - (taxi.position() + Vec3{0, 50, 0})).length(), 0, 0.01);
  EXPECT_GT(mapObject.rotation().rotate({0, 0, 1}).dot({0, -1, 0}), 0.999f);  // straight down
  Vec3 up = mapObject.rotation().rotate({0, 1, 0});
  Vec3 fwd = vehicleAt("Vehicles/Taxi").forward();
  EXPECT_GT(up.x * fwd.x + up.z * fwd.z, 0.99f);  // the top of the map is ahead of the taxi

  // The taxi goes, the bus comes: both cameras move over to it.
  taxi.setActive(false);
  find("Vehicles/Bus").setActive(true);
  session->frame(kDt);
  EXPECT_EQ(follow.target.get(), &vehicleAt("Vehicles/Bus"));
  EXPECT_LT((followObject.position() - find("Vehicles/Bus").position()).length(), 30);
  EXPECT_NEAR(mapObject.position().x, find("Vehicles/Bus").position().x, 0.01);
}

// The HUD's guide arrow: the lowest order first, turned to the marker's bearing, hidden while
// the bus is held still or close to the marker, and a marker driven into is passed.
TEST_F(TownTest, TheGuideArrowPointsToTheNextMarkerInOrder) {
  VehicleController& bus = vehicleAt("Bus");
  Object& guide = eng().createObject("Guide");
  Object& arrow = eng().createObject("Arrow", &guide);
  auto& rect = arrow.addComponent<engine::UIRect>();
  Object& distance = eng().createObject("Distance", &guide);
  auto& text = distance.addComponent<engine::Text>();
  auto& g = guide.addComponent<vehicle::GuideArrow>();
  g.target = &bus;
  g.shape = arrow;
  g.distance = distance;
  eng().enterWorld(guide);

  const Vec3 at = bus.object().position();
  const Vec3 fwd = bus.forward();
  const Vec3 right{fwd.z, 0, -fwd.x};
  auto marker = [&](const char* name, Vec3 where, int order) -> Object& {
    Object& m = eng().createObject(name);
    m.setPosition(where);
    m.addComponent<vehicle::GuideTarget>().order = order;
    m.addComponent<engine::TriggerVolume>().size = {4, 3, 6};
    eng().enterWorld(m);
    return m;
  };
  Object& second = marker("Second", at + fwd * 100, 2);
  Object& first = marker("First", at + right * 40, 1);
  session->frame(kDt);
  ASSERT_TRUE(arrow.activeSelf());
  EXPECT_NEAR(rect.rotation, -90, 1);  // to the right: turned clockwise
  EXPECT_EQ(text.text, "40 m");

  first.setActive(false);
  session->frame(kDt);
  EXPECT_NEAR(rect.rotation, 0, 1);
  EXPECT_EQ(text.text, "100 m");

  engine::rigidBodyOf(bus.object()).isKinematic = true;  // held for a cut-scene: no arrow
  session->frame(kDt);
  EXPECT_FALSE(arrow.activeSelf());
  EXPECT_FALSE(distance.activeSelf());
  engine::rigidBodyOf(bus.object()).isKinematic = false;

  // Driven into while it stays switched on: passed, the arrow goes on to the next one; switched
  // on again, it is a target again.
  first.setActive(true);
  bus.object().setPosition(first.position());
  seconds(0.2);
  EXPECT_TRUE(first.getComponent<vehicle::GuideTarget>()->reached());
  bus.object().setPosition(at);
  seconds(0.1);
  EXPECT_EQ(text.text, "100 m");
  first.setActive(false);
  session->frame(kDt);
  first.setActive(true);
  session->frame(kDt);
  EXPECT_EQ(text.text, "40 m");

  // Close to the marker, the marker itself is in sight: no arrow.
  first.setActive(false);
  bus.object().setPosition(second.position() - fwd * 10);
  session->frame(kDt);
  EXPECT_FALSE(arrow.activeSelf());
}

// A load rides on the roof of whichever vehicle is driven, turned with it.
TEST_F(TownTest, ARoofRackRidesOnTheRoofOfTheVehicleInPlay) {
  Object& vehicles = eng().createObject("Vehicles");
  eng().enterWorld(vehicles);
  find("Bus").setParent(&vehicles);
  find("Taxi").setParent(&vehicles);
  Object& rackObject = eng().createObject("Rack");
  auto& rack = rackObject.addComponent<vehicle::RoofRack>();
  rack.vehicles = vehicles;
  Object& crate = eng().createObject("Crate", &rackObject);
  crate.localPosition = {0, 0.3f, 0};
  eng().enterWorld(rackObject);
  find("Vehicles/Bus").setActive(false);
  seconds(0.5);
  Object& taxi = find("Vehicles/Taxi");
  const float roof = vehicle::measureBody(taxi).roof;
  EXPECT_GT(roof, 1);
  EXPECT_LT((crate.position() - (taxi.position() + taxi.rotation().rotate({0, roof + 0.3f, 0}))).length(), 0.01f);
  EXPECT_GT(rackObject.rotation().rotate({0, 0, 1}).dot(taxi.rotation().rotate({0, 0, 1})), 0.999f);

  // The taxi goes, the bus comes: the load is on the bus's roof, higher up.
  taxi.setActive(false);
  find("Vehicles/Bus").setActive(true);
  session->frame(kDt);
  Object& bus = find("Vehicles/Bus");
  EXPECT_NEAR(crate.position().y, bus.position().y + vehicle::measureBody(bus).roof + 0.3f, 0.05f);
  EXPECT_GT(vehicle::measureBody(bus).roof, roof + 1);
}

// Driven (or thrown) past the world's edge, a vehicle is put back once on the road nearest to
// where it left, facing along it, and drives on from there.
TEST_F(TownTest, AVehiclePastTheWorldsEdgeIsPutBackOnceOnTheNearestRoadFacingAlongIt) {
  engine::LogCapture log;
  VehicleController& taxi = vehicleAt("Taxi");
  const vehicle::RoadGraph graph = vehicle::RoadGraph::collect(eng());
  ASSERT_FALSE(graph.empty());
  taxi.object().setPosition({5200, 1, 30});
  session->frame(kDt);
  session->frame(kDt);
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_THAT(log.errors()[0], HasSubstr("RigidBody on 'Taxi', physics step: left the world at (5200.0, "));
  EXPECT_THAT(log.errors()[0], HasSubstr("put back on the nearest road at '"));
  EXPECT_THAT(log.errors()[0], HasSubstr("facing along it"));
  const Vec3 at = taxi.object().position();
  const auto& node = graph.nodes()[static_cast<std::size_t>(graph.nearest({5200, 1, 30}))];
  EXPECT_THAT(log.errors()[0], HasSubstr(node.name));
  EXPECT_LT(std::hypot(at.x - node.position.x, at.z - node.position.z), node.keepRight + 1.5f);
  // Facing one of the roads at that waypoint.
  float bestTurn = 180;
  const float facing = heading(taxi.object());
  auto consider = [&](const Vec3& d) {
    bestTurn = std::min(bestTurn, std::fabs(std::remainder(facing - std::atan2(d.x, d.z) * 57.2957795f, 360.0f)));
  };
  for (int next : node.next) consider(graph.nodes()[static_cast<std::size_t>(next)].position - node.position);
  for (const auto& other : graph.nodes())
    for (int next : other.next)
      if (&graph.nodes()[static_cast<std::size_t>(next)] == &node) consider(node.position - other.position);
  EXPECT_LT(bestTurn, 5);
  // It stays in the world and drives on.
  hold(taxi, {1, 0, 0, false});
  seconds(3);
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_GT(taxi.speed(), 10);
}

TEST_F(TownTest, WaypointsWithALaneOffsetKeepTheRouteToTheRightWhicheverWayItRuns) {
  vehicle::RoadGraph g;
  int a = g.add({0, 0, 0}, "A", 3), b = g.add({0, 0, 100}, "B", 3), c = g.add({100, 0, 100}, "C", 3);
  g.link(a, b);
  g.link(b, c);
  std::string whyNot;
  // North along x = 0: the lane is 3 m east; then east along z = 100: 3 m south.
  auto north = vehicle::planRoute(g, {0, 0, -5}, {0, 0, 1}, {100, 0, 97}, "'Bus'", "finish", whyNot);
  ASSERT_TRUE(north) << whyNot;
  EXPECT_NEAR(north->points[0].x, 3, 1e-4);
  // The corner: 3 m to the right of the bisector of the two legs.
  EXPECT_NEAR(north->points[1].x, 3 / std::sqrt(2.0f), 1e-3);
  EXPECT_NEAR(north->points[1].z, 100 - 3 / std::sqrt(2.0f), 1e-3);
  // Back the other way: west along z = 100 is 3 m north, south along x = 0 is 3 m west.
  auto south = vehicle::planRoute(g, {105, 0, 100}, {-1, 0, 0}, {0, 0, -10}, "'Bus'", "start", whyNot);
  ASSERT_TRUE(south) << whyNot;
  EXPECT_NEAR(south->points.front().z, 103, 1e-4);
  EXPECT_NEAR(south->points[south->points.size() - 2].x, -3, 1e-4);
  EXPECT_EQ(south->points.back().x, 0);  // the target itself is not moved
}

TEST_F(TownTest, ARouteGoesOnAheadRatherThanTurningRoundUnlessTheWayOnIsFarLonger) {
  // A square block: the vehicle on its north side heading east, the goal on its south side.
  vehicle::RoadGraph g;
  int nw = g.add({0, 0, 100}, "NW"), n = g.add({50, 0, 100}, "N"), ne = g.add({100, 0, 100}, "NE");
  int se = g.add({100, 0, 0}, "SE"), s = g.add({40, 0, 0}, "S"), sw = g.add({0, 0, 0}, "SW");
  g.link(nw, n), g.link(n, ne), g.link(ne, se), g.link(se, s), g.link(s, sw), g.link(sw, nw);
  std::string whyNot;
  // Back west is 50 + 100 + 40 = 190 m, on ahead 50 + 100 + 60 = 210 m: on ahead.
  auto route = vehicle::planRoute(g, {52, 0, 100}, {1, 0, 0}, {40, 0, 0}, "'Bus'", "stop", whyNot);
  ASSERT_TRUE(route) << whyNot;
  EXPECT_EQ(route->points[1].x, 100);
  // Heading west, the same goal is round the other way.
  route = vehicle::planRoute(g, {52, 0, 100}, {-1, 0, 0}, {40, 0, 0}, "'Bus'", "stop", whyNot);
  ASSERT_TRUE(route) << whyNot;
  EXPECT_EQ(route->points[1].x, 0);
}

TEST_F(TownTest, FingersOnTheHudDriveTheBusAndTheWheelSpringsBack) {
  VehicleController& bus = vehicleAt("Bus");
  auto centreOf = [&](const std::string& path) {
    engine::Rect r = find(path).getComponent<engine::UIRect>()->screenRect();
    return engine::Vec2{r.x + r.width / 2, r.y + r.height / 2};
  };
  auto& touches = eng().input().touches;
  touches = {{0, centreOf("Canvas/Hud/Buttons/Accelerate"), engine::Touch::Phase::Stationary},
             {1, centreOf("Canvas/Hud/Buttons/Right"), engine::Touch::Phase::Stationary}};
  seconds(1);
  EXPECT_EQ(bus.input().throttle, 1);
  EXPECT_EQ(bus.input().steer, 1);
  EXPECT_GT(bus.speed(), 3);
  touches.clear();

  vehicle::setControllerMode(vehicle::ControllerMode::SteeringWheel);
  session->frame(kDt);
  EXPECT_FALSE(find("Canvas/Hud/Buttons").activeSelf());
  ASSERT_TRUE(find("Canvas/Hud/Wheel").activeSelf());
  auto& wheel = *find("Canvas/Hud/Wheel/SteeringWheel").getComponent<vehicle::SteeringWheel>();
  engine::Rect r = wheel.object().getComponent<engine::UIRect>()->screenRect();
  engine::Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
  // A finger on the top of the rim, dragged a quarter turn clockwise.
  touches = {{3, {c.x, c.y + r.height * 0.4f}, engine::Touch::Phase::Began}};
  session->frame(kDt);
  touches = {{3, {c.x + r.width * 0.4f, c.y}, engine::Touch::Phase::Moved}};
  session->frame(kDt);
  EXPECT_NEAR(wheel.angle(), 90, 1);
  EXPECT_NEAR(bus.input().steer, 90 / wheel.maxAngle, 0.01f);
  touches.clear();
  seconds(0.5);
  EXPECT_EQ(wheel.angle(), 0);
}

TEST_F(TownTest, TrafficStopsBehindTheStandingBusAndGoesOnWhenTheWayIsClear) {
  VehicleController& bus = vehicleAt("Bus");
  auto& car = *find("Traffic/Car1").getComponent<vehicle::TrafficVehicle>();
  // The bus stands on the lane ahead of the car (the car starts at waypoint 12, heading south).
  Object& w = find("Roads Graph/W16");
  bus.object().setPosition(w.position());
  bus.object().setEulerAngles({0, 180, 0});
  seconds(12);
  EXPECT_TRUE(car.blocked());
  EXPECT_NEAR(car.currentSpeed(), 0, 0.01f);
  float gap = (car.object().position() - bus.object().position()).length() - 5.5f - 2.1f;
  EXPECT_GT(gap, 1);
  EXPECT_LT(gap, 6);

  bus.object().setActive(false);
  seconds(3);
  EXPECT_FALSE(car.blocked());
  EXPECT_GT(car.currentSpeed(), 4);

  // Off the road and back: at its start on the loop again.
  find("Traffic").setActive(false);
  session->frame(kDt);
  find("Traffic").setActive(true);
  session->frame(kDt);
  EXPECT_LT((car.object().position() - find("TrafficLoop/T12").position()).length(), 1);
}

TEST_F(TownTest, TheAutopilotDrivesRoundTheLoopThroughThePhysics) {
  VehicleController& bus = vehicleAt("Bus");
  std::string whyNot;
  Object& finish = find("Markers/Finish");
  auto route = vehicle::planRoute(vehicle::RoadGraph::collect(eng()), bus.object().position(), bus.forward(),
                                  finish.position(), "the bus", "finish", whyNot);
  ASSERT_TRUE(route) << whyNot;
  auto pilot = std::make_shared<vehicle::Autopilot>(bus, *route);
  bus.setDriver([pilot](VehicleController& v, float dt) { return pilot->drive(v, dt); });
  bool entered = false;
  engine::PhysicsWorld::of(eng())->addEntryListener([&](Object& body, Object& t) {
    if (&body == &bus.object() && &t == &finish) entered = true;
  });
  for (int i = 0; i < 90 * 30 && !entered; ++i) session->frame(kDt);
  EXPECT_TRUE(entered);
  EXPECT_LT(eng().time().time, 40);  // round three corners, about 150 m
}

// It is the nose that reaches a marker first: the bus is slowing to a crawl when its front
// enters the finish (3 m short of the marker's middle), not still coming on at the speed its
// own middle, 8.5 m short, would allow (28 km/h here).
TEST_F(TownTest, TheAutopilotArrivesNoseFirstAtACrawl) {
  VehicleController& bus = vehicleAt("Bus");
  Object& finish = find("Markers/Finish");
  std::string whyNot;
  auto route = vehicle::planRoute(vehicle::RoadGraph::collect(eng()), bus.object().position(), bus.forward(),
                                  finish.position(), "the bus", "finish", whyNot);
  ASSERT_TRUE(route) << whyNot;
  auto pilot = std::make_shared<vehicle::Autopilot>(bus, *route);
  bus.setDriver([pilot](VehicleController& v, float dt) { return pilot->drive(v, dt); });
  float speedAtEntry = -1;
  engine::PhysicsWorld::of(eng())->addEntryListener([&](Object& body, Object& t) {
    if (&body == &bus.object() && &t == &finish && speedAtEntry < 0) speedAtEntry = bus.speed();
  });
  for (int i = 0; i < 90 * 30 && speedAtEntry < 0; ++i) session->frame(kDt);
  ASSERT_GE(speedAtEntry, 0) << "the bus never reached the finish";
  EXPECT_LT(speedAtEntry, 22);  // km/h
  EXPECT_GT(speedAtEntry, 3);   // but still rolling in
}

// A body that stays in the way may be waiting for the bus itself (traffic stops behind bodies
// too): after a few seconds held behind it, the bus backs off a little instead of waiting for good.
TEST_F(TownTest, HeldBehindABodyThatStaysTheAutopilotBacksOffAfterAWhile) {
  VehicleController& bus = vehicleAt("Bus");
  VehicleController& taxi = vehicleAt("Taxi");
  find("Traffic").setActive(false);
  const Vec3 start = bus.object().position();
  const Vec3 fwd = bus.forward();
  taxi.object().setPosition(start + fwd * 20 + Vec3{0, 0.5f, 0});
  taxi.object().setRotation(bus.object().rotation());
  taxi.canControl = false;  // it stands, brakes on
  std::string whyNot;
  auto route = vehicle::planRoute(vehicle::RoadGraph::collect(eng()), start, fwd, find("Markers/Finish").position(),
                                  "the bus", "finish", whyNot);
  ASSERT_TRUE(route) << whyNot;
  auto pilot = std::make_shared<vehicle::Autopilot>(bus, *route);
  bus.setDriver([pilot](VehicleController& v, float dt) { return pilot->drive(v, dt); });
  auto along = [&] { return (bus.object().position() - start).dot(fwd); };
  seconds(8);  // up to the taxi, and held there
  const float held = along();
  EXPECT_GT(held, 3);
  EXPECT_LT(held, 20 - 2);
  float least = held;
  for (int i = 0; i < 6 * 30; ++i) {
    session->frame(kDt);
    least = std::min(least, along());
  }
  EXPECT_LT(least, held - 0.5f) << "held behind the taxi for good";
}

TEST_F(TownTest, WithoutARoadThePlanSaysWhy) {
  find("Roads Graph").setActive(false);
  std::string whyNot;
  auto route = vehicle::planRoute(vehicle::RoadGraph::collect(eng()), {}, {0, 0, 1}, {10, 0, 10}, "'Bus'", "finish", whyNot);
  EXPECT_FALSE(route);
  EXPECT_EQ(whyNot, "no road from 'Bus' to finish: the scene has no road graph");

  vehicle::RoadGraph g;
  int a = g.add({0, 0, 0}, "A"), b = g.add({10, 0, 0}, "B"), c = g.add({50, 0, 0}, "C");
  g.link(a, b, false);
  (void)c;
  route = vehicle::planRoute(g, {0, 0, 0}, {1, 0, 0}, {50, 0, 1}, "'Bus'", "finish", whyNot);
  EXPECT_FALSE(route);
  EXPECT_EQ(whyNot, "no road from 'Bus' (at waypoint 'A') to finish (at waypoint 'C')");
}

// The same drive gives the same world, bit for bit: every body's pose hashed.
std::uint64_t worldHash(engine::Engine& e) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  };
  e.forEachObject([&](Object& o) {
    if (!o.getComponent<engine::RigidBody>()) return;
    Vec3 p = o.position();
    engine::Quat q = o.rotation();
    for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) mix(f);
  });
  return h;
}

// A scripted drive from a fresh boot: held inputs for both vehicles, then the autopilot to the
// bus stop with the traffic going round; the hash of the world at the end.
std::uint64_t scriptedDrive() {
  app::BootOptions o;
  o.startScene = townFile();
  auto session = app::bootGame(engine::engine(), o);
  engine::Engine& e = engine::engine();
  auto& bus = *e.findByPath("Bus")->getComponent<VehicleController>();
  auto& taxi = *e.findByPath("Taxi")->getComponent<VehicleController>();
  auto run = [&](double s) {
    for (int i = static_cast<int>(std::lround(s / kDt)); i > 0; --i) session->frame(kDt);
  };
  bus.setDriver([](VehicleController&, float) { return DriverInput{1, 0, 0.2f, false}; });
  taxi.setDriver([](VehicleController&, float) { return DriverInput{1, 0, -1, true}; });
  run(2);
  bus.setDriver([](VehicleController&, float) { return DriverInput{0, 1, 0, false}; });
  run(1);
  std::string whyNot;
  auto route = vehicle::planRoute(vehicle::RoadGraph::collect(e), bus.object().position(), bus.forward(),
                                  e.findByPath("Markers/Stop")->position(), "bus", "stop", whyNot);
  auto pilot = std::make_shared<vehicle::Autopilot>(bus, *route);
  bus.setDriver([pilot](VehicleController& v, float dt) { return pilot->drive(v, dt); });
  run(20);
  std::uint64_t hash = worldHash(e);
  session.reset();
  return hash;
}

TEST(TownDeterminism, TheSameScriptedDriveGivesBitIdenticalTransforms) {
  engine::log::quiet(true);
  std::uint64_t first = scriptedDrive();
  std::uint64_t second = scriptedDrive();
  EXPECT_EQ(first, second);
  engine::engine().reset();
  engine::log::quiet(false);
}

TEST(TownScenarios, DriveToFailsWithOneClearLine) {
  engine::log::quiet(true);
  app::RunOptions o;
  o.startScene = townFile();
  auto result = app::runScenarioText("name: too far\nsteps:\n  - drive_to: {tag: finish, within: 3}\n", "far.yaml", o);
  EXPECT_EQ(result.exitCode, app::kExitStepFailed);
  EXPECT_THAT(result.message, ::testing::MatchesRegex(
                                  "far.yaml:3: step 1 \\(drive_to\\): expected finish reached within 3 s, got did not "
                                  "reach finish in 3 s, stopped [0-9]+ m short at \\(-?[0-9]+, -?[0-9]+\\) on the road from "
                                  "'Roads Graph/W[0-9]+' to 'Roads Graph/W[0-9]+'"));
  engine::engine().reset();
  engine::log::quiet(false);
}

}  // namespace
}  // namespace stopline::test
