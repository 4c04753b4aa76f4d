// The finish camera's turn: degrees per second of game time about its own vertical axis.
#include "game/fin_cam.h"

#include "support/engine_test.h"

namespace stopline::test {
namespace {

class FinCamTest : public EngineTest {};

TEST_F(FinCamTest, TurnsAQuarterTurnPerSecondAtNinetyAndStandsStillAtTimeScaleZero) {
  // A pivot with the camera on it, looking down at the vehicle.
  engine::Object& cam = make("FinishCamera");
  cam.setEulerAngles({0, 10, 0});
  cam.addComponent<FinCam>().Speed = 90;
  engine::Object& lens = make("Lens", cam);
  lens.localPosition = {0, 3, -8};
  lens.localRotation = engine::Quat::fromEuler({15, 0, 0});
  enter(cam);
  frames(50);
  EXPECT_NEAR(cam.eulerAngles().y, 100, 0.05);
  EXPECT_NEAR(cam.eulerAngles().x, 0, 0.05);  // only the vertical axis turns
  EXPECT_NEAR(lens.eulerAngles().x, 15, 0.05);
  eng().time().timeScale = 0;
  frames(50);
  EXPECT_NEAR(cam.eulerAngles().y, 100, 0.05);
}

}  // namespace
}  // namespace stopline::test
