#include "menu/texture_handlers.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/prefs.h"
#include "support/engine_test.h"

namespace stopline {
namespace {

using engine::Material;
using engine::MeshRenderer;
using engine::Object;

class TextureHandlerTest : public test::EngineTest {
 protected:
  std::shared_ptr<Material> mats[3];
  std::shared_ptr<Material> original = std::make_shared<Material>();

  void SetUp() override {
    test::EngineTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      mats[i] = std::make_shared<Material>();
      mats[i]->name = "Body" + std::to_string(i);
    }
    original->name = "Original";
  }

  // A body with its renderer (showing `original` in slot 0 and a window in slot 1) and the
  // handler, live, through its first frame.
  template <typename Handler>
  MeshRenderer* body(bool withRenderer = true) {
    Object& o = make("Body");
    MeshRenderer* r = nullptr;
    if (withRenderer) {
      r = &o.addComponent<MeshRenderer>();
      r->sharedMaterials.push_back(original);
      r->sharedMaterials.push_back(std::make_shared<Material>());
    }
    auto& h = o.addComponent<Handler>();
    for (auto& m : mats) h.CarMats.push_back(m);
    enter(o);
    frame();
    return r;
  }
};

// Each script reads its own key; an absent key means variant 0. The cases run one after the
// other on fresh bodies, so a key once written stays for the cases after it.
TEST_F(TextureHandlerTest, PutsTheStoredVariantsMaterialOnTheBody) {
  struct Case {
    std::optional<int> truckselect, carselect;
    int bus, car;  // the material each body ends with
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0, 0},
      {std::nullopt, 1, 0, 1},
      {2, std::nullopt, 2, 1},
      {1, 2, 1, 2},
  };
  for (const Case& c : cases) {
    if (c.truckselect) eng().prefs().setInt("truckselect", *c.truckselect);
    if (c.carselect) eng().prefs().setInt("Carselect", *c.carselect);
    MeshRenderer& bus = *body<BusTextureHandler>();
    MeshRenderer& car = *body<CarTextureHandler>();
    SCOPED_TRACE(testing::Message() << "truckselect " << c.truckselect.value_or(-1) << ", Carselect "
                                    << c.carselect.value_or(-1));
    EXPECT_EQ(bus.material().get(), mats[c.bus].get());
    EXPECT_EQ(car.material().get(), mats[c.car].get());
    EXPECT_EQ(bus.sharedMaterials.size(), 2u) << "only the body slot changes";
    EXPECT_EQ(bus.object().getComponent<BusTextureHandler>()->mr.get(), &bus);
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(TextureHandlerTest, ABodyItCannotDressIsALoggedError) {
  eng().prefs().setInt("truckselect", 3);  // past CarMats
  MeshRenderer& bus = *body<BusTextureHandler>();
  EXPECT_EQ(bus.material().get(), original.get());
  body<CarTextureHandler>(false);  // no renderer
  ASSERT_EQ(errors().size(), 2u);
  EXPECT_THAT(errors()[0], testing::HasSubstr("CarMats"));
  EXPECT_THAT(errors()[1], testing::HasSubstr("mr is not set"));
}

}  // namespace
}  // namespace stopline
