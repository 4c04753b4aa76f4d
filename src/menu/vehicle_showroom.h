#pragma once
// The bus and taxi showrooms of the garage. The player browses a catalogue, sees each vehicle's
// model on the stand with its name and price, buys locked vehicles with coins and selects one
// to drive. The two showrooms are twins, each made of
//   - the catalogue entries (`Bus`, `Taxi`): data assets written in the resource files;
//   - a display script (`BusDisplay`, `TaxiDisplay`) that puts an entry on the stand;
//   - a changer script (`BusDataAssetChanger`, `TaxiDataAssetChanger`) that browses, keeps the
//     lock state, buys and selects.
// The browsed index goes straight to GlobalScript.Selected_Bus / Selected_Taxi, which the game
// scene uses to pick the vehicle. Purchases are stored as "isBusPurchased"N and
// "isTruckPurchased"N (the taxi flags are shared with the car showroom); entry 0 is always free.
//
// Both changers run one implementation (vehicle_showroom.cpp), told by a small table of their
// differences which fields, keys and panels are theirs.
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"

namespace stopline {

// ---- catalogue entries ----------------------------------------------------------------------

class Bus : public engine::Resource {
 public:
  std::string busName;
  std::string busDescription;  // carried; not shown
  int busPrice = 0;            // the price shown (the changer's BusPrices is what is charged)
  float speed = 0, acceleration = 0, handling = 0;  // carried; not shown
  engine::ResRef<engine::Template> busModel;        // the model put on the stand
  // Run-time lock state, rebuilt from the purchase flag whenever the entry is browsed to; it
  // keeps its value while the game runs (entries stay loaded) and is never stored.
  bool isLocked = false;
  engine::ObjectRef Specification;     // carried; not used
  engine::ResRef<engine::Material> BodyMat;  // carried; not used

  static void describe(engine::ResourceBuilder<Bus>& t) {
    t.field("busName", &Bus::busName)
        .field("busDescription", &Bus::busDescription)
        .field("busPrice", &Bus::busPrice)
        .field("speed", &Bus::speed)
        .field("acceleration", &Bus::acceleration)
        .field("handling", &Bus::handling)
        .field("busModel", &Bus::busModel)
        .field("isLocked", &Bus::isLocked)
        .field("Specification", &Bus::Specification)
        .field("BodyMat", &Bus::BodyMat);
  }
};

class Taxi : public engine::Resource {
 public:
  std::string taxiName;
  std::string taxiDescription;
  int taxiPrice = 0;
  float speed = 0, acceleration = 0, handling = 0;
  engine::ResRef<engine::Template> taxiModel;
  bool isLocked = false;

  static void describe(engine::ResourceBuilder<Taxi>& t) {
    t.field("taxiName", &Taxi::taxiName)
        .field("taxiDescription", &Taxi::taxiDescription)
        .field("taxiPrice", &Taxi::taxiPrice)
        .field("speed", &Taxi::speed)
        .field("acceleration", &Taxi::acceleration)
        .field("handling", &Taxi::handling)
        .field("taxiModel", &Taxi::taxiModel)
        .field("isLocked", &Taxi::isLocked);
  }
};

// ---- display scripts ------------------------------------------------------------------------

class BusDisplay : public engine::Script {
 public:
  engine::Ref<engine::Text> busName;
  engine::Ref<engine::Text> busDescription;  // not used
  engine::Ref<engine::Text> busPrice;        // not used
  engine::Ref<engine::Image> speed, acceleration, handling;  // not used
  engine::ObjectRef busModel;  // the stand: the shown model is its child

  // Shows the entry: its name, and a fresh copy of its model on the stand in place of the
  // previous one.
  void Updatebus(const Bus& entry);

  static void describe(engine::TypeBuilder<BusDisplay>& t) {
    t.field("busName", &BusDisplay::busName)
        .field("busDescription", &BusDisplay::busDescription)
        .field("busPrice", &BusDisplay::busPrice)
        .field("speed", &BusDisplay::speed)
        .field("acceleration", &BusDisplay::acceleration)
        .field("handling", &BusDisplay::handling)
        .field("busModel", &BusDisplay::busModel);
  }
};

class TaxiDisplay : public engine::Script {
 public:
  engine::Ref<engine::Text> taxiName;
  engine::Ref<engine::Text> taxiDescription;  // not used
  engine::Ref<engine::Text> taxiPrice;        // not used
  engine::Ref<engine::Image> speed, acceleration, handling;  // not used
  engine::ObjectRef taxiModel;  // the stand

  void Updatetaxi(const Taxi& entry);

  static void describe(engine::TypeBuilder<TaxiDisplay>& t) {
    t.field("taxiName", &TaxiDisplay::taxiName)
        .field("taxiDescription", &TaxiDisplay::taxiDescription)
        .field("taxiPrice", &TaxiDisplay::taxiPrice)
        .field("speed", &TaxiDisplay::speed)
        .field("acceleration", &TaxiDisplay::acceleration)
        .field("handling", &TaxiDisplay::handling)
        .field("taxiModel", &TaxiDisplay::taxiModel);
  }
};

// ---- changer scripts ------------------------------------------------------------------------

class BusDataAssetChanger : public engine::Script {
 public:
  // The first live bus changer (the paint picker reads its `selectedBus`).
  static engine::Ref<BusDataAssetChanger> Instance;

  engine::Array<engine::ResRef<Bus>> dataAssets;  // the catalogue in browse order
  engine::Array<engine::ResRef<Bus>> Buses;       // the same entries: lock state, shown price
  engine::Array<int> BusPrices;                   // what each entry costs
  engine::Ref<BusDisplay> busDisplay;             // may be left unset
  int currentBusIndex = 0;
  int selectedBus = 0;  // the entry the lock check looks at: a copy of currentBusIndex
  engine::ObjectRef LockedImage;
  engine::ObjectRef BuyButton;
  engine::ObjectRef SelectButton;
  engine::Ref<engine::Text> BusPrice;
  engine::ObjectRef ColorPickerBTN;  // placed in the scene; the showroom does not use it

  void onCreate() override;
  void onFirstFrame() override;
  void onFrame() override;

  void ChangeBus(int step);
  void CheckBusStatus();
  void BuyCurrentCar();
  void SelectBus();
  // An unlock-car reward earned while this showroom is up: the bus on show is the player's.
  void unlockShownByAd();

  static void describe(engine::TypeBuilder<BusDataAssetChanger>& t) {
    t.field("dataAssets", &BusDataAssetChanger::dataAssets)
        .field("Buses", &BusDataAssetChanger::Buses)
        .field("BusPrices", &BusDataAssetChanger::BusPrices)
        .field("busDisplay", &BusDataAssetChanger::busDisplay)
        .field("currentBusIndex", &BusDataAssetChanger::currentBusIndex)
        .field("selectedBus", &BusDataAssetChanger::selectedBus)
        .field("LockedImage", &BusDataAssetChanger::LockedImage)
        .field("BuyButton", &BusDataAssetChanger::BuyButton)
        .field("SelectButton", &BusDataAssetChanger::SelectButton)
        .field("BusPrice", &BusDataAssetChanger::BusPrice)
        .field("ColorPickerBTN", &BusDataAssetChanger::ColorPickerBTN)
        .op("ChangeBus", &BusDataAssetChanger::ChangeBus)
        .op("CheckBusStatus", &BusDataAssetChanger::CheckBusStatus)
        .op("BuyCurrentCar", &BusDataAssetChanger::BuyCurrentCar)
        .op("SelectBus", &BusDataAssetChanger::SelectBus);
  }
};

class TaxiDataAssetChanger : public engine::Script {
 public:
  static engine::Ref<TaxiDataAssetChanger> Instance;

  engine::Array<engine::ResRef<Taxi>> dataAssets;
  engine::Array<engine::ResRef<Taxi>> Taxis;
  engine::Array<int> TaxiPrices;
  engine::Ref<TaxiDisplay> taxiDisplay;
  int currentTaxiIndex = 0;
  int selectedTaxi = 0;
  engine::ObjectRef taxiLockedImage;
  engine::ObjectRef buyButton;
  engine::ObjectRef selectButton;
  engine::Ref<engine::Text> taxiPrice;
  engine::ObjectRef ColorPickerButton;  // placed in the scene; the showroom does not use it

  void onCreate() override;
  void onFirstFrame() override;
  void onFrame() override;

  void ChangeTaxi(int step);
  void CheckTaxiStatus();
  void BuyCurrentCar();
  void SelectTaxi();
  // An unlock-car reward earned while this showroom is up: the taxi on show is the player's.
  void unlockShownByAd();

  static void describe(engine::TypeBuilder<TaxiDataAssetChanger>& t) {
    t.field("dataAssets", &TaxiDataAssetChanger::dataAssets)
        .field("Taxis", &TaxiDataAssetChanger::Taxis)
        .field("TaxiPrices", &TaxiDataAssetChanger::TaxiPrices)
        .field("taxiDisplay", &TaxiDataAssetChanger::taxiDisplay)
        .field("currentTaxiIndex", &TaxiDataAssetChanger::currentTaxiIndex)
        .field("selectedTaxi", &TaxiDataAssetChanger::selectedTaxi)
        .field("taxiLockedImage", &TaxiDataAssetChanger::taxiLockedImage)
        .field("buyButton", &TaxiDataAssetChanger::buyButton)
        .field("selectButton", &TaxiDataAssetChanger::selectButton)
        .field("taxiPrice", &TaxiDataAssetChanger::taxiPrice)
        .field("ColorPickerButton", &TaxiDataAssetChanger::ColorPickerButton)
        .op("ChangeTaxi", &TaxiDataAssetChanger::ChangeTaxi)
        .op("CheckTaxiStatus", &TaxiDataAssetChanger::CheckTaxiStatus)
        .op("BuyCurrentCar", &TaxiDataAssetChanger::BuyCurrentCar)
        .op("SelectTaxi", &TaxiDataAssetChanger::SelectTaxi);
  }
};

}  // namespace stopline
