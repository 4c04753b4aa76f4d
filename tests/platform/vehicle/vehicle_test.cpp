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
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/controller_mode.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/guide_arrow.h"
#include "platform/vehicle/hit_feedback.h"
#include "platform/vehicle/road_graph.h"
#include "platform/vehicle/traffic.h"
#include "platform/vehicle/vehicle_package.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_lights.h"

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
    furthest = std::max(furthest, (door.localPosition.value() - shut).length());
    together = together && find("Bus/Model/Body/Lamps/IndicatorLeft").activeSelf() ==
                               find("Bus/Model/Body/Lamps/IndicatorRight").activeSelf();
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(together);
  EXPECT_GT(furthest, 0.8f);
  seconds(4);
  EXPECT_LT((door.localPosition.value() - shut).length(), 0.01f);
}

// Off the pedals from 50 km/h a car slows at about 1.5 to 2 m/s² (the engine's braking and
// the rolling resistance), and less at a crawl.
TEST_F(TownTest, CoastingFromFiftySlowsAtAboutOneAndAHalfToTwoMetresASecondSquared) {
  VehicleController& taxi = vehicleAt("Taxi");
  hold(taxi, {1, 0, 0, false});
  for (int i = 0; i < 300 && taxi.speed() < 52; ++i) session->frame(kDt);
  ASSERT_GE(taxi.speed(), 52);
  hold(taxi, {0, 0, 0, false});
  while (taxi.speed() > 50) session->frame(kDt);
  const float from = taxi.speed();
  seconds(1);
  const float slowing = (from - taxi.speed()) / 3.6f;
  EXPECT_GT(slowing, 1.5f);
  EXPECT_LT(slowing, 2.0f);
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

// The chase view's framing: with `frameAbove` the camera stays where its distance and height
// put it and only tips down, so the foot of the vehicle's rear stands at that height of the
// picture (above the driving controls at the bottom); where looking at the vehicle already
// puts it higher, the aim is the plain one.
TEST_F(TownTest, TheChaseViewFramesTheVehicleAboveTheControlsWithoutMovingTheCamera) {
  VehicleController& bus = vehicleAt("Bus");
  Object& cam = find("FollowCam");
  auto& follow = *cam.getComponent<vehicle::FollowCamera>();
  const float halfView = std::tan(27.5f / 57.2957795f);  // the fixture's lens: 55° high
  // Where the foot of the bus's rear (its origin is on the road) shows: 0 at the picture's
  // bottom, 1 at its top.
  auto footOnScreen = [&] {
    const Vec3 fwd = bus.forward();
    const Vec3 rearFoot = bus.object().position() - fwd * vehicle::measureBody(bus.object()).rear;
    const Vec3 d = cam.rotation().inverse().rotate(rearFoot - cam.position());
    return 0.5f + 0.5f * (d.y / d.z) / halfView;
  };
  seconds(1);
  const Vec3 plainAt = cam.position();
  const engine::Quat plainAim = cam.rotation();
  const float plainFoot = footOnScreen();
  ASSERT_LT(plainFoot, 0.1f);  // the Part's values alone put the 12 m bus's rear at the bottom edge

  struct Case {
    float frameAbove;
    float foot;  // where the rear's foot shows then
  } cases[] = {{0.15f, 0.15f}, {0.3f, 0.3f}, {plainFoot / 2, plainFoot}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameAbove);
    follow.frameAbove = c.frameAbove;
    session->frame(kDt);
    EXPECT_NEAR((cam.position() - plainAt).length(), 0, 1e-3);
    EXPECT_NEAR(footOnScreen(), c.foot, 0.01);
    const Vec3 look = cam.rotation().rotate({0, 0, 1}), plainLook = plainAim.rotate({0, 0, 1});
    EXPECT_NEAR(look.x * plainLook.z - look.z * plainLook.x, 0, 1e-3);  // still straight along the bus
  }
}

// The player's views: the C key (once per press) and the camera button step chase, high,
// top-down, cab and back to chase; a camera not marked for the player's views keeps chasing;
// a bump shakes the view and dies away.
TEST_F(TownTest, TheCameraKeyAndButtonStepThroughTheDrivingViews) {
  VehicleController& bus = vehicleAt("Bus");
  Object& cam = find("FollowCam");
  auto& follow = *cam.getComponent<vehicle::FollowCamera>();
  follow.playerViews = true;
  const Vec3 fwd = bus.forward();
  auto behind = [&] {  // metres the camera is behind the bus's origin, along its heading
    Vec3 d = bus.object().position() - cam.position();
    return d.x * fwd.x + d.z * fwd.z;
  };
  auto above = [&] { return cam.position().y - bus.object().position().y; };
  auto looks = [&] { return cam.rotation().rotate({0, 0, 1}); };
  seconds(1);
  ASSERT_EQ(vehicle::cameraView(eng()), vehicle::CameraView::Chase);
  const float chaseBehind = behind(), chaseAbove = above();

  auto pressC = [&] {
    eng().input().keys.insert("c");
    seconds(0.2);  // held over several frames: one step
    eng().input().keys.erase("c");
    seconds(1.5);
  };
  pressC();
  EXPECT_EQ(vehicle::cameraView(eng()), vehicle::CameraView::High);
  EXPECT_GT(behind(), chaseBehind + 4);  // the bus is 12 m long: well further back...
  EXPECT_GT(above(), chaseAbove + 3);    // ...and higher
  {
    // The bus's rear at the road stands in the picture's middle band, above the driving
    // controls (the lowest 40% of a 55° picture), and the horizon is in view.
    const Vec3 rearFoot = bus.object().position() - fwd * 6;
    const Vec3 d = rearFoot - cam.position();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const float depression = std::atan2(-d.y, flat) * 57.2957795f;
    const Vec3 view = looks();
    const float pitch = std::asin(-view.y) * 57.2957795f;
    EXPECT_LT(depression - pitch, 27.5f - 0.4f * 55);
    EXPECT_LT(pitch, 27.5f);
  }

  Object& button = eng().createObject("ViewButton");
  auto& sw = button.addComponent<vehicle::CameraSwitch>();
  eng().enterWorld(button);
  sw.Next();
  seconds(0.5);
  EXPECT_EQ(vehicle::cameraView(eng()), vehicle::CameraView::TopDown);
  EXPECT_NEAR(behind(), 0, 0.5);
  EXPECT_GT(above(), 15);
  EXPECT_GT(looks().dot({0, -1, 0}), 0.999f);  // straight down

  pressC();
  EXPECT_EQ(vehicle::cameraView(eng()), vehicle::CameraView::Cab);
  EXPECT_LT(behind(), -4);  // at the front of the bus
  EXPECT_LT(above(), 3.5f);
  EXPECT_GT(looks().dot(fwd), 0.99f);  // down the road

  pressC();
  EXPECT_EQ(vehicle::cameraView(eng()), vehicle::CameraView::Chase);
  EXPECT_NEAR(behind(), chaseBehind, 0.3);

  // A camera that is not the player's stays in the chase view whatever the choice.
  follow.playerViews = false;
  sw.Next();
  seconds(0.5);
  EXPECT_NEAR(behind(), chaseBehind, 0.3);

  // A hit: the view shakes, then settles where it was.
  const Vec3 still = cam.position();
  vehicle::bumpCameras(eng(), 0.3f);
  session->frame(kDt);
  EXPECT_GT((cam.position() - still).length(), 0.02f);
  seconds(1.5);
  EXPECT_NEAR((cam.position() - still).length(), 0, 0.02);
  EXPECT_EQ(follow.shake(), 0);
}

// A hit: the view jolts, the nearest vehicle knocks (a "hit" one-shot on its engine's
// source) and a cone falls on its side away from it, out of the way; a second touch of the
// same cone does not knock it again. An obstacle that is not knockable stays where it is.
TEST_F(TownTest, AHitJoltsTheViewKnocksAndTipsAConeOver) {
  VehicleController& bus = vehicleAt("Bus");
  Object& engineNoise = eng().createObject("Engine", &bus.object());
  auto& hum = engineNoise.addComponent<engine::AudioSource>();
  hum.clip = "engine";
  bus.engineSound = &hum;
  eng().enterWorld(engineNoise);
  const Vec3 ahead = bus.object().position() + bus.forward() * 8 + Vec3{0, 0.225f, 0};
  Object& cone = eng().createObject("Cone");
  cone.setPosition(ahead);
  cone.localScale = {0.5f, 0.45f, 0.5f};
  auto& collider = cone.addComponent<engine::BoxCollider>();
  auto& knock = cone.addComponent<vehicle::Knockable>();
  Object& wall = eng().createObject("Wall");
  wall.setPosition(ahead + Vec3{0, 0, 30});
  eng().enterWorld(cone);
  eng().enterWorld(wall);
  session->frame(kDt);
  auto& follow = *find("FollowCam").getComponent<vehicle::FollowCamera>();
  const uint64_t shots = eng().audio().oneShotCount();

  vehicle::feelHit(eng(), cone);
  EXPECT_GT(follow.shake(), 0.1f);
  ASSERT_EQ(eng().audio().oneShotCount(), shots + 1);
  EXPECT_EQ(eng().audio().recentOneShots().back().clip, "hit");
  EXPECT_TRUE(knock.knockedOver());
  EXPECT_FALSE(collider.enabled());
  EXPECT_NEAR(cone.position().y, ahead.y - 0.225f + knock.lyingHeight, 1e-4);
  const Vec3 axis = cone.rotation().rotate({0, 1, 0});  // the cone's own axis now lies flat...
  EXPECT_NEAR(axis.y, 0, 1e-3);
  EXPECT_GT(std::fabs(axis.dot(bus.forward())), 0.99f);  // ...along the way the bus came

  vehicle::feelHit(eng(), cone);
  EXPECT_NEAR(cone.position().y, ahead.y - 0.225f + knock.lyingHeight, 1e-4);
  const Vec3 wallAt = wall.position();
  vehicle::feelHit(eng(), wall);
  EXPECT_EQ(wall.position().x, wallAt.x);
  EXPECT_EQ(eng().audio().oneShotCount(), shots + 3);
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

  // None in play for a while, then the taxi again: they find it the frame it comes back.
  find("Vehicles/Bus").setActive(false);
  session->frame(kDt);
  session->frame(kDt);
  const Vec3 mapWas = mapObject.position();
  session->frame(kDt);
  EXPECT_EQ(mapObject.position(), mapWas);  // nothing to follow: it stays
  taxi.setActive(true);
  session->frame(kDt);
  EXPECT_EQ(follow.target.get(), &vehicleAt("Vehicles/Taxi"));
  EXPECT_NEAR(mapObject.position().x, taxi.position().x, 0.01);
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

// A bay reversed into: the taxi drives on past it to the waypoint where the way turns about,
// stops, and backs along the waypoints marked reverse into the spot 4 m to its right, its tail
// first and still facing the way it came. The drive joins the road only at a waypoint that lets
// it, even with one nearer.
TEST_F(TownTest, TheAutopilotDrivesOnPastABayThenBacksIntoIt) {
  VehicleController& taxi = vehicleAt("Taxi");
  find("Traffic").setActive(false);
  vehicle::RoadGraph g;
  const int near = g.add({-13, 0, 52.5}, "Near"), on = g.add({-10, 0, 52.5}, "On"), pass = g.add({5, 0, 52.5}, "Pass");
  const int r1 = g.add({1, 0, 52.5}, "R1"), r2 = g.add({-3, 0, 50.5}, "R2"), spot = g.add({-7, 0, 48.5}, "Spot");
  g.link(near, pass), g.link(on, pass), g.link(pass, r1), g.link(r1, r2), g.link(r2, spot);
  g.setWay(near, false, false);
  for (int n : {pass, r1}) g.setWay(n, false, n == r1);
  for (int n : {r2, spot}) g.setWay(n, false, true);
  std::string whyNot;
  auto route = vehicle::planRoute(g, taxi.object().position(), taxi.forward(), {-7.5, 0, 48.5}, "the taxi", "the spot", whyNot);
  ASSERT_TRUE(route) << whyNot;
  EXPECT_EQ(route->from, "On");
  EXPECT_EQ(route->reverse, (std::vector<bool>{false, false, true, true, true, true}));  // the target too

  auto pilot = std::make_shared<vehicle::Autopilot>(taxi, *route);
  taxi.setDriver([pilot](VehicleController& v, float dt) { return pilot->drive(v, dt); });
  float furthest = -100, slowest = 0;
  auto away = [&] { return std::hypot(taxi.object().position().x + 7.5f, taxi.object().position().z - 48.5f); };
  for (int i = 0; i < 60 * 30 && !(pilot->remaining() < 0.5f && std::fabs(taxi.speed()) < 1); ++i) {
    session->frame(kDt);
    furthest = std::max(furthest, taxi.object().position().x);
    slowest = std::min(slowest, taxi.speed());
  }
  EXPECT_GT(furthest, 2);   // on past the bay first
  EXPECT_LT(slowest, -3);   // then backwards, km/h
  EXPECT_LT(away(), 1.5f);  // into it
  EXPECT_NEAR(heading(taxi.object()), 90, 15);  // tail first: still facing east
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
  // The held buttons' faces are lit, the others show their own colours; let go, all do.
  auto face = [&](const std::string& button) {
    return find("Canvas/Hud/Buttons/" + button + "/Face").getComponent<engine::Image>()->color;
  };
  auto heldColor = [&](const std::string& button) {
    return find("Canvas/Hud/Buttons/" + button).getComponent<vehicle::TouchControl>()->heldColor;
  };
  const engine::Colour ownLeft = face("Left");
  EXPECT_EQ(face("Accelerate"), heldColor("Accelerate"));
  EXPECT_EQ(face("Right"), heldColor("Right"));
  EXPECT_NE(ownLeft, heldColor("Left"));
  touches.clear();
  session->frame(kDt);
  for (const char* button : {"Accelerate", "Right"}) EXPECT_NE(face(button), heldColor(button)) << button;
  EXPECT_EQ(face("Right"), ownLeft);  // both steering buttons wear the same face
  EXPECT_EQ(face("Left"), ownLeft);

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

  // The keys steer and the wheel on screen shows it; let go, it comes back without steering.
  eng().input().keys.insert("left");
  seconds(1);
  EXPECT_NEAR(wheel.angle(), -wheel.maxAngle, 1);
  EXPECT_EQ(bus.input().steer, -1);
  eng().input().keys.erase("left");
  session->frame(kDt);
  EXPECT_LT(wheel.angle(), -wheel.maxAngle / 2);  // springing back...
  EXPECT_EQ(bus.input().steer, 0);                // ...but the keys' steering ends at once
  seconds(1);
  EXPECT_EQ(wheel.angle(), 0);
}

// The body shows the suspension's work: the nose dips under hard braking and the body leans
// out of a right-hand turn (to the left), and it settles level at rest.
TEST_F(TownTest, TheBodyPitchesUnderBrakingAndRollsOutOfATurn) {
  VehicleController& taxi = vehicleAt("Taxi");
  Object& body = eng().createObject("Body", &taxi.object());
  eng().enterWorld(body);
  taxi.body = body;
  hold(taxi, {1, 0, 0, false});
  seconds(3);
  hold(taxi, {0, 1, 0, false});
  seconds(0.4);
  EXPECT_GT(taxi.bodyPitchNow(), 0.8f);
  EXPECT_LT(body.rotation().rotate({0, 0, 1}).y, -0.01f);  // the nose down
  seconds(3);
  hold(taxi, {1, 0, 0, false});
  seconds(2.5);
  hold(taxi, {0.4f, 0, 1, false});
  seconds(1);
  EXPECT_GT(taxi.bodyRollNow(), 0.5f);
  const Vec3 up = body.rotation().rotate({0, 1, 0});
  const Vec3 right = taxi.object().rotation().rotate({1, 0, 0});
  EXPECT_LT(up.dot(right), -0.005f);  // leaning out, to the left
  hold(taxi, {0, 1, 0, false});
  seconds(3);
  hold(taxi, {0, 0, 0, false});
  seconds(2);
  EXPECT_NEAR(taxi.bodyPitchNow(), 0, 0.3f);
  EXPECT_NEAR(taxi.bodyRollNow(), 0, 0.3f);
}

// Driven into a wall the vehicle knocks ("hit" on its engine's source) and the view shakes,
// once for the knock; hard braking alone is no knock.
TEST_F(TownTest, AKnockAgainstAWallIsHeardAndFelt) {
  VehicleController& taxi = vehicleAt("Taxi");
  Object& engineNoise = eng().createObject("Engine", &taxi.object());
  auto& hum = engineNoise.addComponent<engine::AudioSource>();
  hum.clip = "engine";
  taxi.engineSound = &hum;
  eng().enterWorld(engineNoise);
  auto hits = [&] {
    int n = 0;
    for (const auto& shot : eng().audio().recentOneShots()) n += shot.clip == "hit";
    return n;
  };
  hold(taxi, {1, 0, 0, false});
  seconds(2.5);
  hold(taxi, {0, 1, 0, false});
  seconds(2);
  EXPECT_EQ(hits(), 0);

  Object& wall = eng().createObject("Wall");
  wall.setPosition(taxi.object().position() + taxi.forward() * 14 + Vec3{0, 1, 0});
  wall.setRotation(taxi.object().rotation());
  wall.addComponent<engine::BoxCollider>().size = {8, 2, 1};
  eng().enterWorld(wall);
  hold(taxi, {1, 0, 0, false});
  seconds(4);
  EXPECT_EQ(hits(), 1);
  EXPECT_LT(std::fabs(taxi.speed()), 5);
}

// The reversing beeper sounds while the bus backs and stops when it goes forwards again.
TEST_F(TownTest, TheReversingBeeperSoundsWhileTheBusBacks) {
  VehicleController& bus = vehicleAt("Bus");
  Object& o = eng().createObject("Beeper", &bus.object());
  auto& beeper = o.addComponent<engine::AudioSource>();
  beeper.clip = "ReverseBeeper";
  beeper.loop = true;
  bus.reverseSound = &beeper;
  eng().enterWorld(o);
  hold(bus, {1, 0, 0, false});
  seconds(1);
  EXPECT_FALSE(beeper.isPlaying());
  hold(bus, {0, 1, 0, false});
  seconds(2.5);
  ASSERT_LT(bus.speed(), -1);
  EXPECT_TRUE(beeper.isPlaying());
  hold(bus, {1, 0, 0, false});
  seconds(1.5);
  EXPECT_GT(bus.speed(), 0);
  EXPECT_FALSE(beeper.isPlaying());
}

// The indicators' relay: a tick from the vehicle's own indicator source each time the lamps
// light, steering to a side or held with the hazards on; none driving straight or out of the
// driver's hands.
TEST_F(TownTest, TheIndicatorsTickEachTimeTheirLampsLight) {
  VehicleController& taxi = vehicleAt("Taxi");
  auto& lights = *taxi.object().getComponent<vehicle::VehicleLights>();
  ASSERT_NE(lights.indicatorSound.get(), nullptr);
  lights.blinkPeriod = 0.5f;
  Object& lamp = *lights.indicatorRight.get();
  auto ticks = [&] {
    int n = 0;
    for (const auto& shot : eng().audio().recentOneShots()) n += shot.clip == "indicator" && shot.source == "Taxi/Indicator";
    return n;
  };
  struct Case {
    const char* what;
    DriverInput in;
    bool canControl, held;
    int ticks;
  };
  for (const Case& c : {Case{"straight on", {0.3f, 0, 0, false}, true, false, 0},
                        Case{"steering right", {0.3f, 0, 1, false}, true, false, 4},
                        Case{"steering, out of the driver's hands", {0, 0, 1, false}, false, false, 0},
                        Case{"held, hazards on", {0, 0, 0, false}, true, true, 4}}) {
    SCOPED_TRACE(c.what);
    hold(taxi, {0, 0, 0, false});
    taxi.canControl = true;
    taxi.object().getComponent<engine::RigidBody>()->isKinematic = false;
    seconds(0.5);  // lamps off
    ASSERT_FALSE(lamp.activeSelf());
    const int before = ticks();
    taxi.canControl = c.canControl;
    taxi.object().getComponent<engine::RigidBody>()->isKinematic = c.held;
    hold(taxi, c.in);
    int lit = 0;
    bool was = false;
    for (int i = static_cast<int>(std::lround(1.9 / kDt)); i > 0; --i) {
      session->frame(kDt);
      lit += lamp.activeSelf() && !was;
      was = lamp.activeSelf();
    }
    EXPECT_EQ(ticks() - before, c.ticks);
    EXPECT_EQ(lit, c.ticks);  // one tick for each flash of the lamps
  }
}

// The speedometer: whole km/h and D going forwards; R going backwards, or at a standstill with
// the brake held (which reverses).
TEST_F(TownTest, TheSpeedometerShowsKilometresAnHourAndTheGear) {
  VehicleController& bus = vehicleAt("Bus");
  Object& dial = eng().createObject("Dial");
  Object& speed = eng().createObject("Speed", &dial);
  auto& speedText = speed.addComponent<engine::Text>();
  Object& gear = eng().createObject("Gear", &dial);
  auto& gearText = gear.addComponent<engine::Text>();
  auto& meter = dial.addComponent<vehicle::Speedometer>();
  meter.target = &bus;
  meter.speed = speed;
  meter.gear = gear;
  eng().enterWorld(dial);
  hold(bus, {1, 0, 0, false});
  seconds(3);
  EXPECT_EQ(speedText.text, std::to_string(static_cast<int>(std::lround(bus.speed()))));
  EXPECT_GT(std::stoi(speedText.text), 5);
  EXPECT_EQ(gearText.text, "D");
  hold(bus, {0, 1, 0, false});
  seconds(2.5);  // stopped, then backing (the fixture's town has room for a few metres)
  EXPECT_LT(bus.speed(), -1);
  EXPECT_EQ(gearText.text, "R");
  EXPECT_EQ(speedText.text, std::to_string(static_cast<int>(std::lround(-bus.speed()))));
}

// Keys on buttons: a press clicks once (held, it does not repeat); a key already down when the
// button appears does nothing; a button that cannot be clicked ignores it.
TEST_F(TownTest, AKeyPressesItsButtonOncePerPress) {
  Object& o = eng().createObject("PauseButton");
  auto& button = o.addComponent<engine::Button>();
  // What the button does: steps the camera view, so the clicks can be counted.
  auto& sw = o.addComponent<vehicle::CameraSwitch>();
  button.onClick.bindings.push_back({engine::Ref<engine::Component>(&sw), "Next", {}});
  auto clicks = [&] { return static_cast<int>(vehicle::cameraView(eng())); };
  auto& key = o.addComponent<vehicle::KeyButton>();
  key.key = "escape";
  key.otherKey = "p";
  eng().input().keys.insert("p");
  eng().enterWorld(o);
  seconds(0.2);
  EXPECT_EQ(clicks(), 0);  // down before the button was there
  eng().input().keys.erase("p");
  session->frame(kDt);
  eng().input().keys.insert("escape");
  seconds(0.3);
  EXPECT_EQ(clicks(), 1);
  eng().input().keys.erase("escape");
  session->frame(kDt);
  eng().input().keys.insert("p");
  session->frame(kDt);
  EXPECT_EQ(clicks(), 2);
  eng().input().keys.erase("p");
  session->frame(kDt);
  // Switched off with the key up, and back on while it is held (a panel that comes up
  // during the press that opened it): no press.
  o.setActive(false);
  session->frame(kDt);
  eng().input().keys.insert("escape");
  session->frame(kDt);
  o.setActive(true);
  seconds(0.2);
  EXPECT_EQ(clicks(), 2);
  eng().input().keys.erase("escape");
  session->frame(kDt);
  button.interactable = false;
  eng().input().keys.insert("escape");
  session->frame(kDt);
  EXPECT_EQ(clicks(), 2);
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
