#include "menu/vehicle_showroom.h"

#include <string>

#include "core/global_script.h"
#include "menu/ui_manager.h"
#include "platform/engine/errors.h"
#include "platform/engine/prefs.h"

namespace stopline {

engine::Ref<BusDataAssetChanger> BusDataAssetChanger::Instance;
engine::Ref<TaxiDataAssetChanger> TaxiDataAssetChanger::Instance;

namespace {

// Puts a fresh copy of `model` on the stand in place of the model shown before. The copy
// replaced goes at the end of the frame; a model already on its way out is not counted, so two
// browse steps in one frame still leave one model on the stand.
void showOnStand(engine::Object& stand, const engine::Template& model) {
  for (engine::Object* child : stand.children()) {
    if (child->pendingDestroy()) continue;
    stand.engine().destroy(*child);
    break;
  }
  stand.engine().instantiate(model, &stand, stand.position(), stand.rotation());
}

// What the bus and taxi showrooms do differently: their fields, keys and panels.
struct BusSide {
  using Changer = BusDataAssetChanger;
  using Entry = Bus;
  static constexpr auto current = &Changer::currentBusIndex;
  static constexpr auto selected = &Changer::selectedBus;
  static constexpr auto entries = &Changer::Buses;
  static constexpr auto prices = &Changer::BusPrices;
  static constexpr auto lockedImage = &Changer::LockedImage;
  static constexpr auto buyButton = &Changer::BuyButton;
  static constexpr auto selectButton = &Changer::SelectButton;
  static constexpr auto priceLabel = &Changer::BusPrice;
  static constexpr auto shownPrice = &Entry::busPrice;
  static constexpr const char* purchaseFlag = "isBusPurchased";
  static constexpr const char* lockKey = "BusLocked";
  static constexpr auto vehicleType = UIManager::VehicleSelection::Bus;
  static constexpr int enumType = 1;
  static std::int32_t& globalSelection() { return GlobalScript::Selected_Bus; }
  static void display(Changer& c, int index) {
    if (c.busDisplay) c.busDisplay->Updatebus(*c.dataAssets[index]);
  }
  // The select button closes the showroom and opens the mode panel.
  static engine::ObjectRef& closes(UIManager& ui) { return ui.BusSelection; }
  static engine::ObjectRef& opens(UIManager& ui) { return ui.BusModesSelection; }
};

struct TaxiSide {
  using Changer = TaxiDataAssetChanger;
  using Entry = Taxi;
  static constexpr auto current = &Changer::currentTaxiIndex;
  static constexpr auto selected = &Changer::selectedTaxi;
  static constexpr auto entries = &Changer::Taxis;
  static constexpr auto prices = &Changer::TaxiPrices;
  static constexpr auto lockedImage = &Changer::taxiLockedImage;
  static constexpr auto buyButton = &Changer::buyButton;
  static constexpr auto selectButton = &Changer::selectButton;
  static constexpr auto priceLabel = &Changer::taxiPrice;
  static constexpr auto shownPrice = &Entry::taxiPrice;
  static constexpr const char* purchaseFlag = "isTruckPurchased";  // shared with the car showroom
  static constexpr const char* lockKey = "TaxiLocked";
  static constexpr auto vehicleType = UIManager::VehicleSelection::Taxi;
  static constexpr int enumType = 0;
  static std::int32_t& globalSelection() { return GlobalScript::Selected_Taxi; }
  static void display(Changer& c, int index) {
    if (c.taxiDisplay) c.taxiDisplay->Updatetaxi(*c.dataAssets[index]);
  }
  static engine::ObjectRef& closes(UIManager& ui) { return ui.CarSelectionZia; }
  static engine::ObjectRef& opens(UIManager& ui) { return ui.CarModesPanel; }
};

// The showroom's steps, written once for both sides.
template <typename Side>
struct Showroom {
  using Changer = typename Side::Changer;

  static void created(Changer& c) {
    if (!Changer::Instance) Changer::Instance = &c;
    change(c, 0);
  }

  static void entryZeroFree(Changer& c) { (c.*Side::entries)[0]->isLocked = false; }

  static void everyFrame(Changer& c) {
    entryZeroFree(c);
    checkStatus(c);
    auto& entry = *(c.*Side::entries)[c.*Side::current];
    (c.*Side::priceLabel)->text = std::to_string(entry.*Side::shownPrice);
  }

  static void change(Changer& c, int step) {
    // Wrap around in both directions; a step past either end lands on the other end.
    const long long last = c.dataAssets.length() - 1;
    long long index = static_cast<long long>(c.*Side::current) + step;
    if (index < 0) index = last;
    if (index > last) index = 0;
    int& current = c.*Side::current;
    current = static_cast<int>(index);

    Side::display(c, current);
    Side::globalSelection() = current;  // browsing alone picks the vehicle driven
    c.*Side::selected = current;

    auto& entry = *(c.*Side::entries)[current];
    int bought = c.object().engine().prefs().getInt(Side::purchaseFlag + std::to_string(current));
    if (bought == 0) showOwned(c, entry, false);
    else if (bought == 1) showOwned(c, entry, true);
  }

  // An owned entry offers select, one not owned offers buy; the entry's lock state follows.
  static void showOwned(Changer& c, typename Side::Entry& entry, bool owned) {
    (c.*Side::selectButton)->setActive(owned);
    (c.*Side::buyButton)->setActive(!owned);
    entry.isLocked = !owned;
  }

  // The buttons and the price follow the lock state of the entry shown, every frame.
  static void checkStatus(Changer& c) {
    auto& prefs = c.object().engine().prefs();
    engine::ObjectRef& lockedImage = c.*Side::lockedImage;
    if ((c.*Side::entries)[c.*Side::selected]->isLocked) {
      lockedImage->setActive(true);
      prefs.setInt(Side::lockKey, 1);
    } else {
      lockedImage->setActive(false);
      prefs.setInt(Side::lockKey, 0);
    }
    int locked = prefs.getInt(Side::lockKey);
    if (locked == 1) lockedImage->setActive(true);
    if (locked == 0) lockedImage->setActive(false);

    bool showLocked = lockedImage->activeInHierarchy();
    (c.*Side::buyButton)->setActive(showLocked);
    (c.*Side::selectButton)->setActive(!showLocked);
    (c.*Side::priceLabel)->object().setActive(showLocked);
  }

  static void buy(Changer& c) {
    auto& prefs = c.object().engine().prefs();
    const int current = c.*Side::current;
    const int price = (c.*Side::prices)[current];
    auto& entry = *(c.*Side::entries)[current];
    const int coins = prefs.getInt("CoinNo");
    if (coins >= price) {
      prefs.setInt("CoinNo", coins - price);
      prefs.setInt(Side::purchaseFlag + std::to_string(current), 1);
      showOwned(c, entry, true);
    } else {
      showOwned(c, entry, false);
    }
  }

  // What a watched ad grants: the entry on show, owned as if bought, without its price.
  static void unlockShown(Changer& c) {
    const int current = c.*Side::current;
    c.object().engine().prefs().setInt(Side::purchaseFlag + std::to_string(current), 1);
    showOwned(c, *(c.*Side::entries)[current], true);
  }

  // Only while the vehicle type chosen in the menu is this showroom's.
  static void select(Changer& c) {
    if (UIManager::Instance->Vehicles != Side::vehicleType) return;
    Side::globalSelection() = c.*Side::current;
    UIManager& ui = UIManager::Instance.live();
    Side::closes(ui)->setActive(false);
    Side::opens(ui)->setActive(true);
    c.object().engine().prefs().setInt("Enumtype", Side::enumType);
  }
};

}  // namespace

// ---- displays -------------------------------------------------------------------------------

void BusDisplay::Updatebus(const Bus& entry) {
  busName->text = entry.busName;
  showOnStand(*busModel, *entry.busModel);
}

void TaxiDisplay::Updatetaxi(const Taxi& entry) {
  taxiName->text = entry.taxiName;
  showOnStand(*taxiModel, *entry.taxiModel);
}

// ---- changers -------------------------------------------------------------------------------

void BusDataAssetChanger::onCreate() { Showroom<BusSide>::created(*this); }
void BusDataAssetChanger::onFirstFrame() { Showroom<BusSide>::entryZeroFree(*this); }
void BusDataAssetChanger::onFrame() { Showroom<BusSide>::everyFrame(*this); }
void BusDataAssetChanger::ChangeBus(int step) { Showroom<BusSide>::change(*this, step); }
void BusDataAssetChanger::CheckBusStatus() { Showroom<BusSide>::checkStatus(*this); }
void BusDataAssetChanger::BuyCurrentCar() { Showroom<BusSide>::buy(*this); }
void BusDataAssetChanger::SelectBus() { Showroom<BusSide>::select(*this); }
void BusDataAssetChanger::unlockShownByAd() { Showroom<BusSide>::unlockShown(*this); }

void TaxiDataAssetChanger::onCreate() { Showroom<TaxiSide>::created(*this); }
void TaxiDataAssetChanger::onFirstFrame() { Showroom<TaxiSide>::entryZeroFree(*this); }
void TaxiDataAssetChanger::onFrame() { Showroom<TaxiSide>::everyFrame(*this); }
void TaxiDataAssetChanger::ChangeTaxi(int step) { Showroom<TaxiSide>::change(*this, step); }
void TaxiDataAssetChanger::CheckTaxiStatus() { Showroom<TaxiSide>::checkStatus(*this); }
void TaxiDataAssetChanger::BuyCurrentCar() { Showroom<TaxiSide>::buy(*this); }
void TaxiDataAssetChanger::SelectTaxi() { Showroom<TaxiSide>::select(*this); }
void TaxiDataAssetChanger::unlockShownByAd() { Showroom<TaxiSide>::unlockShown(*this); }

STOPLINE_REGISTER_RESOURCE(Bus)
STOPLINE_REGISTER_RESOURCE(Taxi)
STOPLINE_REGISTER_SCRIPT(BusDisplay)
STOPLINE_REGISTER_SCRIPT(TaxiDisplay)
STOPLINE_REGISTER_SCRIPT(BusDataAssetChanger)
STOPLINE_REGISTER_SCRIPT(TaxiDataAssetChanger)

}  // namespace stopline
