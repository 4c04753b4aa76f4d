// A button that shows or hides a panel through an ObjectSwitch.
#include "platform/engine/object_switch.h"

#include "platform/engine/ui.h"
#include "support/engine_test.h"

namespace stopline::engine {
namespace {

// Drives one switch both through button clicks, bound by method name, and through direct calls,
// checking the panel as it goes, then clears the target and expects a logged error.
class ObjectSwitchTest : public test::EngineTest {};

TEST_F(ObjectSwitchTest, ItsOperationsSwitchTheTargetAndAnUnsetTargetIsOneErrorLine) {
  Object& root = make("Canvas");
  Object& panel = make("Panel", root);
  panel.setActive(false);
  Object& button = make("PaintButton", root);
  auto& sw = button.addComponent<ObjectSwitch>();
  sw.Target = panel;
  auto& b = button.addComponent<Button>();
  b.onClick.bindings.push_back({Ref<Component>(&sw), "Toggle", {}});
  enter(root);

  b.click();
  EXPECT_TRUE(panel.activeInHierarchy());
  b.click();
  EXPECT_FALSE(panel.activeInHierarchy());
  sw.SwitchOn();
  // Starting from off, two toggles would leave the panel off, so the repeat proves SwitchOn sets
  // the state.
  sw.SwitchOn();
  EXPECT_TRUE(panel.activeInHierarchy());
  sw.SwitchOff();
  EXPECT_FALSE(panel.activeInHierarchy());

  sw.Target = ObjectRef();
  b.click();
  // Fatal on mismatch, so errors()[0] is not read from an empty list.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], ::testing::HasSubstr("ObjectSwitch on 'Canvas/PaintButton', Toggle: Target is not set"));
}

}  // namespace
}  // namespace stopline::engine
