/*
 * Lets the player browse a row of vehicle variants, buy them with coins and store the selected
 * one. The browse buttons move the index and the price together, and the refresh in each frame
 * turns that index into the visible object and the matching button. Purchase flags, coins and the
 * choice live in the preferences, so a purchase just writes there and the next refresh shows the
 * select button.
 */
#include "menu/car_showroom.h"

#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"

namespace stopline {

const CarShowroomKind CarSelectionHandler::Kind{"isTruckPurchased", "truckselect"};
const CarShowroomKind RealCarSelection::Kind{"isCarPurchased", "Carselect"};

engine::Ref<CarSelectionHandler> CarSelectionHandler::Instance;
engine::Ref<RealCarSelection> RealCarSelection::Instance;

void CarSelectionHandler::onCreate() {
  if (!Instance) Instance = this;  // none yet, or the last one is gone
}

void RealCarSelection::onCreate() {
  if (!Instance) Instance = this;
}

// Prefix "isCarPurchased" and index 2 give "isCarPurchased2".
std::string CarShowroom::purchaseFlag(int index) const { return kind_.purchaseFlag + std::to_string(index); }

void CarShowroom::onFirstFrame() {
  // Price and index restart together because browsing adjusts the price by steps instead of
  // computing it from the index.
  CarBuy = kPriceStep;
  CarBuyText->text = std::to_string(kPriceStep);
  currentTruckIndex = 0;
  engine().prefs().setInt(purchaseFlag(0), 1);  // variant 0 is the player's from the start
  selectButton->setActive(true);
  buyButton->setActive(false);
  Car_Selected = engine().prefs().getInt(kind_.choiceKey);
  taxiselection[Car_Selected]->setActive(true);
}

void CarShowroom::onFrame() {
  checkPurchase();
  // Also hides the stored choice shown on the first frame when it is not the current variant.
  for (long long i = 0; i < taxiselection.length(); ++i) taxiselection[i]->setActive(i == currentTruckIndex);
}

void CarShowroom::onDeactivate() {
  if (MessageDialogText) MessageDialogText->setActive(false);
}

void CarShowroom::NextTruck() {
  // Index and price change only together, so pressing at the end of the row alters neither: index
  // 1 at 2,000 becomes 2 at 3,000, then stays.
  if (currentTruckIndex <= kLastVariant - 1) {
    ++currentTruckIndex;
    CarBuy += kPriceStep;
    CarBuyText->text = std::to_string(CarBuy);
  }
  // Hides the whole row; the next onFrame shows the new variant.
  for (auto& variant : taxiselection) variant->setActive(false);
  checkPurchase();
}

void CarShowroom::PreviousTruck() {
  if (currentTruckIndex > 0) {
    --currentTruckIndex;
    CarBuy -= kPriceStep;
    CarBuyText->text = std::to_string(CarBuy);
  }
  checkPurchase();
}

// The buttons of the variant on show. Looking never changes the stored choice: only SELECT
// stores it (a player who opens the panel and leaves keeps the livery they had).
void CarShowroom::checkPurchase() {
  auto& prefs = engine().prefs();
  if (prefs.getInt(purchaseFlag(currentTruckIndex)) == 1) {
    buyButton->setActive(false);
    selectButton->setActive(true);
  } else {
    selectButton->setActive(false);
    buyButton->setActive(true);
  }
}

void CarShowroom::BuyCurrentCar() {
  auto& prefs = engine().prefs();
  int coins = prefs.getInt("CoinNo");
  // Having exactly the price is enough: 2,000 coins buy variant 1 and leave 0.
  if (coins < CarBuy) {
    startSequence("messagePop", messagePop());
    return;
  }
  prefs.setInt("CoinNo", coins - CarBuy);
  prefs.setInt(purchaseFlag(currentTruckIndex), 1);
}

void CarShowroom::unlockShownByAd() {
  engine().prefs().setInt(purchaseFlag(currentTruckIndex), 1);
  checkPurchase();
}

void CarShowroom::NextButton() {
  auto& prefs = engine().prefs();
  // A variant not owned leaves the stored choice as it was, while the panels switch either way.
  if (prefs.getInt(purchaseFlag(currentTruckIndex)) == 1) prefs.setInt(kind_.choiceKey, currentTruckIndex);
  modesPanel_->setActive(true);
  selectionPanel_->setActive(false);
}

void CarShowroom::BusModesPanelOff() {
  selectionPanel_->setActive(true);
  modesPanel_->setActive(false);
}

engine::Sequence CarShowroom::messagePop() {
  MessageDialogText->setActive(true);
  co_await engine::waitSeconds(3);
  MessageDialogText->setActive(false);
}

STOPLINE_REGISTER_SCRIPT(CarSelectionHandler)
STOPLINE_REGISTER_SCRIPT(RealCarSelection)

}  // namespace stopline
