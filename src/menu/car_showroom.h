#pragma once
// The car showroom of the garage: a short, fixed row of three vehicle variants, shown by
// switching prepared scene objects on and off. The price follows the position in the row:
// 1,000 coins for variant 0 and 1,000 more for each step to the right. The owned variant on
// show is stored in the preference store, and the body-material scripts (texture_handlers.h)
// put the material of that index on the vehicle body.
//
// Two twin scripts run this one implementation, told by a small table of what differs:
//   CarSelectionHandler  purchase flags "isTruckPurchased"N (shared with the taxi showroom),
//                        stored choice "truckselect" (the bus body material)
//   RealCarSelection     purchase flags "isCarPurchased"N, stored choice "Carselect" (the car
//                        body material)
// and each names its two panels its own way (BusSelectionPanel/BusModesPanel,
// CarSelectionPanel/CarModesPanel).
//
// Every frame the showroom shows the variant at `currentTruckIndex` only and runs the purchase
// check of that variant: the buttons follow its ownership (a purchase shows the select button
// at once, as does a purchase of the same taxi in the taxi showroom), and an owned variant on
// show is the stored choice, just as browsing onto it makes it. The refresh never moves the
// index: only the browse buttons do.
#include <string>

#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"
#include "platform/engine/ui.h"

namespace stopline {

// What one member of the family does differently.
struct CarShowroomKind {
  const char* purchaseFlag;  // prefix of the purchase flags, followed by the variant index
  const char* choiceKey;     // the stored choice: the last owned variant shown
};

class CarShowroom : public engine::Script {
 public:
  static constexpr int kLastVariant = 2;     // the row has three variants, 0 to 2
  static constexpr int kPriceStep = 1000;    // variant i costs 1,000 × (i + 1)

  engine::Array<engine::ObjectRef> taxiselection;  // one prepared object per variant
  int currentTruckIndex = 0;
  int CarBuy = 0;  // the price of the variant shown
  engine::Ref<engine::Text> CarBuyText;
  engine::ObjectRef selectButton;
  engine::ObjectRef buyButton;
  engine::ObjectRef MessageDialogText;  // the not-enough-coins message
  int Car_Selected = 0;                 // the stored choice, as read on the first frame
  engine::Ref<engine::Text> CoinBarText;  // placed in the scene; the showroom does not use it

  // First frame: the row starts at variant 0, which is owned from now on.
  void onFirstFrame() override;
  // Every frame: the purchase check of the variant shown, then only that variant on show.
  void onFrame() override;
  // The message belongs to the showroom: leaving it takes a message still up away with it
  // (its timed hiding ends with the showroom's object).
  void onDeactivate() override;

  // Buttons.
  void NextTruck();
  void PreviousTruck();
  void BuyCurrentCar();
  void NextButton();        // on to the mode panel
  void BusModesPanelOff();  // back from the mode panel
  // An unlock-car reward earned while this showroom is up: the variant on show is the
  // player's, as if bought.
  void unlockShownByAd();

  // Shows the not-enough-coins message for 3 s of game time. Each run hides the message when
  // its own 3 s end.
  engine::Sequence messagePop();

  const CarShowroomKind& kind() const { return kind_; }
  std::string purchaseFlag(int index) const;

 protected:
  explicit CarShowroom(const CarShowroomKind& kind) : kind_(kind) {}

  // The two panels; each member names them its own way.
  engine::ObjectRef selectionPanel_;  // the showroom panel
  engine::ObjectRef modesPanel_;      // the mode panel that follows it

  // The fields and operations the two members share, under their own type and panel names.
  template <typename T>
  static void describeShared(engine::TypeBuilder<T>& t, const char* selectionPanel, const char* modesPanel) {
    using engine::Array;
    using engine::ObjectRef;
    using engine::Ref;
    using engine::Text;
    t.field("taxiselection", static_cast<Array<ObjectRef> T::*>(&CarShowroom::taxiselection))
        .field("currentTruckIndex", static_cast<int T::*>(&CarShowroom::currentTruckIndex))
        .field("CarBuy", static_cast<int T::*>(&CarShowroom::CarBuy))
        .field("CarBuyText", static_cast<Ref<Text> T::*>(&CarShowroom::CarBuyText))
        .field("selectButton", static_cast<ObjectRef T::*>(&CarShowroom::selectButton))
        .field("buyButton", static_cast<ObjectRef T::*>(&CarShowroom::buyButton))
        .field("MessageDialogText", static_cast<ObjectRef T::*>(&CarShowroom::MessageDialogText))
        .field("Car_Selected", static_cast<int T::*>(&CarShowroom::Car_Selected))
        .field(selectionPanel, static_cast<ObjectRef T::*>(&CarShowroom::selectionPanel_))
        .field(modesPanel, static_cast<ObjectRef T::*>(&CarShowroom::modesPanel_))
        .field("CoinBarText", static_cast<Ref<Text> T::*>(&CarShowroom::CoinBarText))
        .op("NextTruck", static_cast<void (T::*)()>(&CarShowroom::NextTruck))
        .op("PreviousTruck", static_cast<void (T::*)()>(&CarShowroom::PreviousTruck))
        .op("BuyCurrentCar", static_cast<void (T::*)()>(&CarShowroom::BuyCurrentCar))
        .op("NextButton", static_cast<void (T::*)()>(&CarShowroom::NextButton))
        .op("BusModesPanelOff", static_cast<void (T::*)()>(&CarShowroom::BusModesPanelOff));
  }

 private:
  // The buttons follow the ownership of the variant shown; an owned one becomes the stored
  // choice.
  void checkPurchase();

  const CarShowroomKind& kind_;
};

// The variant showroom whose stored choice paints the bus body.
class CarSelectionHandler : public CarShowroom {
 public:
  static const CarShowroomKind Kind;
  // The first live script of this class.
  static engine::Ref<CarSelectionHandler> Instance;

  CarSelectionHandler() : CarShowroom(Kind), BusSelectionPanel(selectionPanel_), BusModesPanel(modesPanel_) {}

  engine::ObjectRef& BusSelectionPanel;
  engine::ObjectRef& BusModesPanel;

  void onCreate() override;

  static void describe(engine::TypeBuilder<CarSelectionHandler>& t) {
    describeShared(t, "BusSelectionPanel", "BusModesPanel");
  }
};

// The variant showroom whose stored choice paints the car body.
class RealCarSelection : public CarShowroom {
 public:
  static const CarShowroomKind Kind;
  static engine::Ref<RealCarSelection> Instance;

  RealCarSelection() : CarShowroom(Kind), CarSelectionPanel(selectionPanel_), CarModesPanel(modesPanel_) {}

  engine::ObjectRef& CarSelectionPanel;
  engine::ObjectRef& CarModesPanel;

  void onCreate() override;

  static void describe(engine::TypeBuilder<RealCarSelection>& t) {
    describeShared(t, "CarSelectionPanel", "CarModesPanel");
  }
};

}  // namespace stopline
