#include "menu/rotate.h"

#include <cmath>

#include "support/engine_test.h"

namespace stopline {
namespace {

using engine::Object;
using engine::Vec3;

class RotateTest : public test::EngineTest {
 protected:
  Object* stand = nullptr;

  void SetUp() override {
    test::EngineTest::SetUp();
    stand = &make("Stand");
    stand->setEulerAngles({10, 30, 5});
    stand->addComponent<Rotate>();
    enter(*stand);
  }

  // The stand's heading after the frames so far, compared with the expected angles as
  // rotations (Euler triples have more than one spelling).
  void expectAngles(Vec3 degrees) {
    Vec3 forward{0, 0, 1}, up{0, 1, 0};
    auto want = engine::Quat::fromEuler(degrees);
    auto got = stand->rotation();
    for (Vec3 v : {forward, up}) {
      Vec3 a = want.rotate(v), b = got.rotate(v);
      EXPECT_NEAR((a - b).length(), 0, 1e-3) << "heading " << degrees.y;
    }
  }
};

TEST_F(RotateTest, TurnsOnceIn3Point6SecondsAtTheNormalTimeScale) {
  frames(45);  // 0.9 s
  expectAngles({10, 120, 5});
  frames(135);  // 3.6 s
  expectAngles({10, 30, 5});
  EXPECT_NEAR(stand->eulerAngles().x, 10, 1e-2) << "the tilt stays";
  EXPECT_NEAR(stand->eulerAngles().z, 5, 1e-2) << "the roll stays";
}

TEST_F(RotateTest, StandsStillWhileTheTimeScaleIsZero) {
  frames(9);  // 0.18 s: 18 degrees
  eng().time().timeScale = 0;
  frames(100);
  expectAngles({10, 48, 5});
  eng().time().timeScale = 1;
  frames(9);
  expectAngles({10, 66, 5});
}

}  // namespace
}  // namespace stopline
