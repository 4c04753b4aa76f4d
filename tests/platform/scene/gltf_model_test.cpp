// The game's models (assets/models/*.glb): every renderer of every scene that names one gets a
// mesh whose parts match its materials and whose size is sane; the drivable vehicles' colliders
// match their drawn bodies; and broken model files and references are refused with their name.
#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/scene/gltf_model.h"
#include "platform/scene/scene_loader.h"

namespace stopline::scene {
namespace {

namespace fs = std::filesystem;
using engine::Vec3;
using ::testing::HasSubstr;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class GameModels : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::quiet(true);
    engine::engine().reset();
    game = loadGameAssets(engine::engine(), defaultAssetsDir());
  }
  void TearDown() override {
    engine::engine().reset();
    engine::log::quiet(false);
  }
  GameAssets game;
};

TEST_F(GameModels, EveryModelARendererNamesFitsItsMaterialsAndHasASaneSize) {
  std::set<std::string> seen;
  for (std::size_t i = 0; i < engine::engine().sceneList().size(); ++i) {
    engine::engine().loadFirstScene(static_cast<int>(i));
    engine::engine().forEachObject([&](engine::Object& o) {
      for (auto* r : o.getComponents<engine::MeshRenderer>()) {
        if (!isModelReference(r->mesh)) continue;
        const std::string where = o.path() + " (" + r->mesh + ")";
        seen.insert(r->mesh);
        try {
          const ModelMesh& m = modelMesh(r->mesh, defaultAssetsDir());
          EXPECT_EQ(m.parts.size(), static_cast<std::size_t>(r->sharedMaterials.size())) << where;
          for (const ModelPart& p : m.parts) EXPECT_GT(p.indexCount, 0u) << where;
          const Vec3 size = m.max - m.min;
          EXPECT_TRUE(finite(m.min) && finite(m.max)) << where;
          EXPECT_GT(std::max({size.x, size.y, size.z}), 0.05f) << where;
          EXPECT_LT(std::max({size.x, size.y, size.z}), 100.0f) << where;
          for (const ModelVertex& v : m.vertices) {
            ASSERT_NEAR(v.normal.length(), 1.0f, 1e-3f) << where;
          }
        } catch (const ModelError& e) {
          ADD_FAILURE() << where << ": " << e.what();
        }
      }
    });
  }
  // The vehicles, the town, its people and its loads are all drawn from model files.
  EXPECT_THAT(seen, ::testing::IsSupersetOf({"models/vehicles.glb#Bus0Shell", "models/vehicles.glb#Taxi0Lower",
                                             "models/vehicles.glb#PrisonVanBox", "models/vehicles.glb#BusWheel"}));
}

// The box a vehicle collides with is the body the player sees: as long, as tall, as wide
// (mirrors and the roof's beacons and signs stand out of it).
TEST_F(GameModels, EveryDrivableVehiclesColliderMatchesItsDrawnBody) {
  engine::engine().loadFirstScene(2);
  int vehicles = 0;
  for (const char* parent : {"Player/BusParents", "Player/CarsParents"}) {
    engine::Object* p = engine::engine().findByPath(parent);
    ASSERT_NE(p, nullptr) << parent;
    for (engine::Object* v : p->children()) {
      auto* box = v->getComponent<engine::BoxCollider>();
      ASSERT_NE(box, nullptr) << v->path();
      engine::Object* model = v->findChild("Model");
      ASSERT_NE(model, nullptr) << v->path();
      bool any = false;
      Vec3 lo{}, hi{};
      // The body: the model's renderers, but not its wheels, lit lamps, door, beacons or sign.
      std::function<void(engine::Object&, Vec3)> walk = [&](engine::Object& o, Vec3 at) {
        const std::string name = o.name();
        if (name == "Wheels" || name == "Lamps" || name == "Door" || name == "Beacons" || name == "Sign") return;
        at = at + o.localPosition;
        for (auto* r : o.getComponents<engine::MeshRenderer>()) {
          if (!isModelReference(r->mesh)) continue;
          const ModelMesh& m = modelMesh(r->mesh, defaultAssetsDir());
          const Vec3 a = m.min + at, b = m.max + at;
          lo = any ? Vec3{std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)} : a;
          hi = any ? Vec3{std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)} : b;
          any = true;
        }
        for (engine::Object* c : o.children()) walk(*c, at);
      };
      walk(*model, {0, 0, 0});
      ASSERT_TRUE(any) << v->path();
      ++vehicles;
      const Vec3 cLo = box->center - box->size * 0.5f, cHi = box->center + box->size * 0.5f;
      EXPECT_NEAR(cHi.y, hi.y, 0.1f) << v->path() << ": the roof";
      EXPECT_NEAR(cLo.z, lo.z, 0.1f) << v->path() << ": the back";
      EXPECT_NEAR(cHi.z, hi.z, 0.1f) << v->path() << ": the front";
      EXPECT_LE(box->size.x, hi.x - lo.x + 0.05f) << v->path() << ": the width";
      EXPECT_GE(box->size.x, hi.x - lo.x - 1.2f) << v->path() << ": the width, mirrors aside";
      EXPECT_GT(cLo.y, 0.2f) << v->path() << ": clear of the road";
    }
  }
  EXPECT_EQ(vehicles, 10);  // four buses, four taxis, the patrol car and the prison van
}

// A folder of broken model files, each a case of its own.
class BrokenModels : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("stopline-models-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "models");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / "models" / name, std::ios::binary) << text; }
  fs::path dir;
};

// One triangle (three positions, 36 bytes) and three indices, as a glTF text file with its
// buffer inline; `index` replaces the third index.
std::string triangle(int index, int mode = 4) {
  // Positions (0,0,0) (1,0,0) (0,1,0) as floats, then three uint16 indices (0, 1, index).
  unsigned char bytes[42] = {};
  const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::memcpy(bytes, pos, 36);
  const uint16_t idx[3] = {0, 1, static_cast<uint16_t>(index)};
  std::memcpy(bytes + 36, idx, 6);
  static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string enc;
  for (int i = 0; i < 42; i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    enc += b64[(v >> 18) & 63];
    enc += b64[(v >> 12) & 63];
    enc += b64[(v >> 6) & 63];
    enc += b64[v & 63];
  }
  return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":42,"uri":"data:application/octet-stream;base64,)" + enc +
         R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
         R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)"
         R"("meshes":[{"name":"Tri","primitives":[{"attributes":{"POSITION":0},"indices":1,"mode":)" +
         std::to_string(mode) + "}]}]}";
}

TEST_F(BrokenModels, ASoundFileLoadsAndEachMistakeIsNamed) {
  write("tri.gltf", triangle(2));
  const ModelMesh& ok = modelMesh("models/tri.gltf#Tri", dir);
  ASSERT_EQ(ok.parts.size(), 1u);
  EXPECT_EQ(ok.parts[0].indexCount, 3u);
  EXPECT_NEAR(ok.vertices[0].normal.z, 1.0f, 1e-5f);  // no normals in the file: the face's own
  EXPECT_EQ(ok.max, (Vec3{1, 1, 0}));

  write("far.gltf", triangle(7));
  write("lines.gltf", triangle(2, 1));
  write("junk.glb", "this is not a model");
  struct Case {
    const char* reference;
    const char* says;
  } cases[] = {
      {"models/none.glb#Tri", "no such model file"},
      {"models/tri.gltf#Square", "no mesh named 'Square'"},
      {"models/tri.gltf", "not a model reference"},
      {"box.glb#Tri", "not a model reference"},
      {"models/far.gltf#Tri", "index 2 is 7, past its 3 vertices"},
      {"models/lines.gltf#Tri", "only triangles"},
      {"models/junk.glb#Tri", "not a readable glTF file"},
  };
  for (const Case& c : cases) {
    try {
      modelMesh(c.reference, dir);
      ADD_FAILURE() << c.reference << " loaded";
    } catch (const ModelError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.says)) << c.reference;
      const std::string ref = c.reference;
      if (ref.starts_with("models/") && ref.find('#') != std::string::npos) {
        EXPECT_THAT(e.what(), HasSubstr(ref.substr(7, ref.find('#') - 7))) << "names its file";
      }
    }
  }
}

}  // namespace
}  // namespace stopline::scene
