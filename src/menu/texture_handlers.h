#pragma once
// Body materials chosen in the car showroom (car_showroom.h). On its first frame a vehicle body
// carrying one of these scripts takes, from `CarMats`, the material of the variant the car
// showroom stored: "truckselect" for a bus body (BusTextureHandler), "Carselect" for a car body
// (CarTextureHandler). Before anything is stored that is material 0. `CarMats` needs an entry
// for every variant the showroom can store (0 to 2).
//
// The two scripts are one implementation told by a one-line table: the key they read.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/script.h"

namespace stopline {

struct BodyMaterialKind {
  const char* choiceKey;  // the car showroom's stored choice
};

class BodyTextureHandler : public engine::Script {
 public:
  engine::Array<engine::ResRef<engine::Material>> CarMats;  // by car-showroom variant
  engine::Ref<engine::MeshRenderer> mr;  // the renderer of this object, found on the first frame
  int Car_mat = 0;                       // placed in the scene; not used

  // First frame: the stored variant's material goes on this object's renderer.
  void onFirstFrame() override;

  const BodyMaterialKind& kind() const { return kind_; }

 protected:
  explicit BodyTextureHandler(const BodyMaterialKind& kind) : kind_(kind) {}

  template <typename T>
  static void describeShared(engine::TypeBuilder<T>& t) {
    using engine::Array;
    using engine::Material;
    using engine::ResRef;
    t.field("CarMats", static_cast<Array<ResRef<Material>> T::*>(&BodyTextureHandler::CarMats))
        .field("mr", static_cast<engine::Ref<engine::MeshRenderer> T::*>(&BodyTextureHandler::mr))
        .field("Car_mat", static_cast<int T::*>(&BodyTextureHandler::Car_mat));
  }

 private:
  const BodyMaterialKind& kind_;
};

// On a bus body: the material of "truckselect".
class BusTextureHandler : public BodyTextureHandler {
 public:
  static const BodyMaterialKind Kind;
  BusTextureHandler() : BodyTextureHandler(Kind) {}
  static void describe(engine::TypeBuilder<BusTextureHandler>& t) { describeShared(t); }
};

// On a car body: the material of "Carselect".
class CarTextureHandler : public BodyTextureHandler {
 public:
  static const BodyMaterialKind Kind;
  CarTextureHandler() : BodyTextureHandler(Kind) {}
  static void describe(engine::TypeBuilder<CarTextureHandler>& t) { describeShared(t); }
};

}  // namespace stopline
