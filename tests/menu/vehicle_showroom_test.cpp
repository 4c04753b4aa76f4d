// The bus and taxi showrooms, each test run on both twins: browsing with wrap-around, the model
// on the stand, the lock check, buying with exact and short coins, and selecting.
#include "menu/vehicle_showroom.h"

#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/global_script.h"
#include "menu/menu_fixture.h"
#include "platform/engine/errors.h"

namespace stopline::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A vehicle model: one object named after it.
class ModelTemplate : public engine::Template {
 public:
  // The name is the only thing the tests read back to tell models apart, so each model needs its
  // own: the fixture makes "Model0" to "Model3".
  explicit ModelTemplate(std::string n) { name = std::move(n); }
  engine::Object& build(engine::Engine& e, engine::Object* parent) const override {
    return e.createObject(name, parent);
  }
};

constexpr int kEntries = 4;
// The index is the entry number. Entry 0 costs nothing, and the buying tests count on entry 2
// costing 2000: 1999 coins fall one short, 2000 leave exactly 0.
const int kPrices[kEntries] = {0, 1000, 2000, 3000};

// The scene parts of a showroom, whichever twin.
struct Parts {
  // Plain pointers to objects made in open() and null before it. The stand is created apart from
  // the showroom object, while the images, buttons and labels are its children.
  engine::Object* root = nullptr;
  engine::Object* stand = nullptr;
  engine::Object* lockedImage = nullptr;
  engine::Object* buy = nullptr;
  engine::Object* select = nullptr;
  engine::Object* priceLabel = nullptr;
  engine::Text* price = nullptr;
  engine::Text* name = nullptr;
};

// What the twins name differently: their classes, fields, keys and panels.
struct BusTable {
  using Changer = BusDataAssetChanger;
  using Display = BusDisplay;
  using Entry = Bus;
  static constexpr const char* label = "Bus ";
  static constexpr const char* entryName = "BusEntry";
  // A key prefix: the entry number is appended, so bus 2 is recorded under "isBusPurchased2". The
  // lock key below is used as it stands, one for the whole showroom.
  static constexpr const char* flag = "isBusPurchased";
  static constexpr const char* lockKey = "BusLocked";
  static constexpr auto type = UIManager::VehicleSelection::Bus;
  static constexpr auto otherType = UIManager::VehicleSelection::Taxi;
  static constexpr const char* closes = "BusSelection";
  static constexpr const char* opens = "BusModesSelection";
  static constexpr int enumType = 1;

  // Pointers to members, not values: Twin applies them to an object with .* or ->*, which lets one
  // test body reach fields and methods whose names differ between the twins. Both tables must
  // declare the same set of names, or Twin fails to compile for one of them.
  static constexpr auto entryLabel = &Entry::busName;
  static constexpr auto entryPrice = &Entry::busPrice;
  static constexpr auto entryModel = &Entry::busModel;
  static constexpr auto entries = &Changer::Buses;
  static constexpr auto prices = &Changer::BusPrices;
  static constexpr auto display = &Changer::busDisplay;
  static constexpr auto lockedImage = &Changer::LockedImage;
  static constexpr auto buyButton = &Changer::BuyButton;
  static constexpr auto selectButton = &Changer::SelectButton;
  static constexpr auto priceLabel = &Changer::BusPrice;
  static constexpr auto currentIndex = &Changer::currentBusIndex;
  static constexpr auto selectedIndex = &Changer::selectedBus;
  static constexpr auto changeOp = &Changer::ChangeBus;
  static constexpr auto selectOp = &Changer::SelectBus;
  static constexpr auto nameText = &Display::busName;
  static constexpr auto stand = &Display::busModel;
  // Returned by reference, so that Twin can both read and overwrite the static selection through
  // the one accessor.
  static std::int32_t& selection() { return GlobalScript::Selected_Bus; }
};

struct TaxiTable {
  using Changer = TaxiDataAssetChanger;
  using Display = TaxiDisplay;
  using Entry = Taxi;
  static constexpr const char* label = "Taxi ";
  static constexpr const char* entryName = "TaxiEntry";
  // The prefix really is the truck one, and TaxiShowroomTest writes the same key out by hand.
  // Changing it here alone would make the typed taxi tests look at a key the showroom does not
  // use.
  static constexpr const char* flag = "isTruckPurchased";
  static constexpr const char* lockKey = "TaxiLocked";
  static constexpr auto type = UIManager::VehicleSelection::Taxi;
  static constexpr auto otherType = UIManager::VehicleSelection::Bus;
  static constexpr const char* closes = "CarSelectionZia";
  static constexpr const char* opens = "CarModesPanel";
  static constexpr int enumType = 0;

  static constexpr auto entryLabel = &Entry::taxiName;
  static constexpr auto entryPrice = &Entry::taxiPrice;
  static constexpr auto entryModel = &Entry::taxiModel;
  static constexpr auto entries = &Changer::Taxis;
  static constexpr auto prices = &Changer::TaxiPrices;
  static constexpr auto display = &Changer::taxiDisplay;
  static constexpr auto lockedImage = &Changer::taxiLockedImage;
  static constexpr auto buyButton = &Changer::buyButton;
  static constexpr auto selectButton = &Changer::selectButton;
  static constexpr auto priceLabel = &Changer::taxiPrice;
  static constexpr auto currentIndex = &Changer::currentTaxiIndex;
  static constexpr auto selectedIndex = &Changer::selectedTaxi;
  static constexpr auto changeOp = &Changer::ChangeTaxi;
  static constexpr auto selectOp = &Changer::SelectTaxi;
  static constexpr auto nameText = &Display::taxiName;
  static constexpr auto stand = &Display::taxiModel;
  static std::int32_t& selection() { return GlobalScript::Selected_Taxi; }
};

// A twin for the tests: its table, and the steps written once through it.
template <typename Table>
struct Twin : Table {
  using Changer = typename Table::Changer;
  using Display = typename Table::Display;
  using Entry = typename Table::Entry;

  // Builds entry i, which must lie in 0 to 3 because it indexes kPrices. For the bus side, entry 2
  // becomes "BusEntry2", labelled "Bus 2", with the price 2000.
  static std::shared_ptr<Entry> entry(int i, std::shared_ptr<engine::Template> model) {
    auto e = std::make_shared<Entry>();
    e->name = Table::entryName + std::to_string(i);
    // std::shared_ptr has no ->* operator, so the member pointer has to be applied to the raw
    // pointer from get().
    e.get()->*Table::entryLabel = Table::label + std::to_string(i);
    e.get()->*Table::entryPrice = kPrices[i];
    e.get()->*Table::entryModel = std::move(model);
    return e;
  }
  // Fills in the references a scene would normally supply. It has to run before the showroom
  // object is entered, since the changer browses to its first entry then and fails on an empty
  // catalogue.
  static void wire(Changer& c, Display& d, const Parts& p, const std::vector<std::shared_ptr<Entry>>& entries) {
    for (auto& e : entries) {
      // Each entry goes into the general list and the typed one in the same order, so an index
      // means the same vehicle in both.
      c.dataAssets.push_back(e);
      (c.*Table::entries).push_back(e);
    }
    // Prices form a list parallel to the entries: position i must hold the price of entry i.
    for (int price : kPrices) (c.*Table::prices).push_back(price);
    c.*Table::display = &d;
    c.*Table::lockedImage = *p.lockedImage;
    c.*Table::buyButton = *p.buy;
    c.*Table::selectButton = *p.select;
    c.*Table::priceLabel = p.price;
    d.*Table::nameText = p.name;
    d.*Table::stand = *p.stand;
  }
  static int current(const Changer& c) { return c.*Table::currentIndex; }
  static int selected(const Changer& c) { return c.*Table::selectedIndex; }
  static std::int32_t global() { return Table::selection(); }
  static void setGlobal(std::int32_t v) { Table::selection() = v; }
  static bool locked(const Changer& c, int i) { return (c.*Table::entries)[i]->isLocked; }
  static void setLocked(Changer& c, int i, bool v) { (c.*Table::entries)[i]->isLocked = v; }
  // The parentheses around c.*op are required, because a call binds tighter than .* does.
  static void change(Changer& c, int step) { (c.*Table::changeOp)(step); }
  static void select(Changer& c) { (c.*Table::selectOp)(); }
  // A reference to the static itself, so the fixture can empty it between tests.
  static engine::Ref<Changer>& instance() { return Changer::Instance; }
};

using BusSide = Twin<BusTable>;
using TaxiSide = Twin<TaxiTable>;

// Inside a typed test the fixture is a dependent base class, which is why the test bodies reach
// every fixture member through this-> and the twin's helpers through TypeParam.
template <typename Side>
class ShowroomTest : public MenuTest {
 protected:
  using Changer = typename Side::Changer;
  using Display = typename Side::Display;

  void SetUp() override {
    MenuTest::SetUp();
    // The instance is static and outlives a test. Since the first changer keeps the place, one
    // left from an earlier test could stop this test's changer from being stored.
    Side::instance() = {};
    for (int i = 0; i < kEntries; ++i) {
      models.push_back(std::make_shared<ModelTemplate>("Model" + std::to_string(i)));
      entries.push_back(Side::entry(i, models.back()));
    }
  }
  void TearDown() override {
    Side::instance() = {};
    MenuTest::TearDown();
  }

  // The main menu (for select) and the showroom, live.
  void open() {
    // The menu is entered and given a frame before the showroom exists, so its panels and manager
    // are there when a test selects or checks the coin label.
    menu = buildMenu();
    enter(*menu.root);
    frame();
    parts.root = &make("Showroom");
    parts.stand = &make("Stand");
    // Away from the origin on purpose: a model left at the origin would otherwise pass the check
    // that it stands where the stand is.
    parts.stand->localPosition = {2, 0, 5};
    parts.lockedImage = &make("Locked", *parts.root);
    parts.buy = &make("Buy", *parts.root);
    parts.select = &make("Select", *parts.root);
    parts.priceLabel = &make("Price", *parts.root);
    parts.price = &parts.priceLabel->addComponent<engine::Text>();
    parts.name = &make("Name", *parts.root).addComponent<engine::Text>();
    display = &parts.root->addComponent<Display>();
    changer = &parts.root->addComponent<Changer>();
    // Wiring comes after both components exist and before enter() brings the showroom to life.
    Side::wire(*changer, *display, parts, entries);
    enter(*parts.root);
    enter(*parts.stand);
  }

  // The models on the stand, after this frame's destructions.
  std::vector<std::string> onStand() {
    std::vector<std::string> names;
    for (engine::Object* child : parts.stand->children())
      if (!child->pendingDestroy()) names.push_back(child->name());
    return names;
  }

  // The showroom shows the entry as locked: lock image, buy button and price, no select.
  bool showsLocked() const {
    return parts.lockedImage->activeSelf() && parts.buy->activeSelf() && !parts.select->activeSelf() &&
           parts.priceLabel->activeSelf();
  }
  // The exact opposite of showsLocked() in all four switches. A half-switched showroom satisfies
  // neither, so a test must ask for the state it expects and not for the absence of the other.
  bool showsOwned() const {
    return !parts.lockedImage->activeSelf() && !parts.buy->activeSelf() && parts.select->activeSelf() &&
           !parts.priceLabel->activeSelf();
  }

  std::vector<std::shared_ptr<ModelTemplate>> models;
  std::vector<std::shared_ptr<typename Side::Entry>> entries;
  Menu menu;
  Parts parts;
  // Both components belong to the showroom object: null until open(), and not to be used once that
  // object is destroyed.
  Display* display = nullptr;
  Changer* changer = nullptr;
};

using Sides = ::testing::Types<BusSide, TaxiSide>;
class SideNames {
 public:
  // GoogleTest calls this for each type to name the suite. Without it the twins would appear as
  // ShowroomTest/0 and ShowroomTest/1.
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, BusSide> ? "Bus" : "Taxi";
  }
};
TYPED_TEST_SUITE(ShowroomTest, Sides, SideNames);

TYPED_TEST(ShowroomTest, CreationShowsEntryZeroOnTheStandAndSelectsIt) {
  TypeParam::setGlobal(3);  // left from an earlier visit in this run
  this->open();
  EXPECT_EQ(TypeParam::instance().get(), this->changer);
  EXPECT_EQ(TypeParam::current(*this->changer), 0);
  EXPECT_EQ(TypeParam::global(), 0);
  // Checked before any further frame(): the first model, its label and the selection must be in
  // place as soon as the showroom has been entered.
  EXPECT_THAT(this->onStand(), ElementsAre("Model0"));
  EXPECT_EQ(this->parts.name->text, std::string(TypeParam::label) + "0");
  engine::Object& model = *this->parts.stand->children()[0];
  EXPECT_EQ(model.position(), this->parts.stand->position());
  // The lock check runs with the frame, so the buttons can be judged only after one.
  this->frame();
  EXPECT_TRUE(this->showsOwned()) << "entry 0 is free, its flag never written";
  EXPECT_FALSE(this->prefs().hasKey(std::string(TypeParam::flag) + "0"));
}

TYPED_TEST(ShowroomTest, BrowsingWrapsInBothDirectionsAndPicksTheVehicleAtOnce) {
  this->open();
  this->frame();
  // The steps form a chain, each starting where the last ended. Overshooting does not count round:
  // from 0, a step of 10 gives 0, where a remainder by 4 would give 2. The largest int is applied
  // at index 1, where plain addition would overflow.
  struct Step {
    int step;
    int expected;
  };
  // Previous from the first shows the last, next from the last shows the first; a step past
  // either end lands on the other end.
  for (Step s : {Step{-1, 3}, Step{1, 0}, Step{1, 1}, Step{2, 3}, Step{1, 0}, Step{10, 0}, Step{-10, 3},
                 Step{-2, 1}, Step{std::numeric_limits<int>::max(), 0}, Step{std::numeric_limits<int>::min(), 3}}) {
    SCOPED_TRACE("step " + std::to_string(s.step));
    TypeParam::change(*this->changer, s.step);
    EXPECT_EQ(TypeParam::current(*this->changer), s.expected);
    EXPECT_EQ(TypeParam::selected(*this->changer), s.expected);
    EXPECT_EQ(TypeParam::global(), s.expected) << "browsing alone picks the vehicle driven";
    EXPECT_EQ(this->parts.name->text, TypeParam::label + std::to_string(s.expected));
    this->frame();
    EXPECT_THAT(this->onStand(), ElementsAre("Model" + std::to_string(s.expected)));
  }
}

TYPED_TEST(ShowroomTest, TwoBrowseStepsInOneFrameLeaveOneModelOnTheStand) {
  this->open();
  this->frame();
  TypeParam::change(*this->changer, 1);
  TypeParam::change(*this->changer, 1);
  this->frame();
  EXPECT_THAT(this->onStand(), ElementsAre("Model2"));
  // childCount() also counts children awaiting destruction, which onStand() leaves out, so this
  // proves that Model0 and Model1 are really gone.
  EXPECT_EQ(this->parts.stand->childCount(), 1u);
}

TYPED_TEST(ShowroomTest, LockCheckShowsLockBuyAndPriceOnlyForEntriesNotBought) {
  // Written before the showroom opens. Walking through entries 0, 1 and 2 then meets a free one, a
  // locked one and a bought one.
  this->prefs().setInt(std::string(TypeParam::flag) + "2", 1);
  this->open();
  TypeParam::setLocked(*this->changer, 0, true);  // whatever a stale value says: entry 0 is free
  this->frame();
  EXPECT_TRUE(this->showsOwned());
  EXPECT_FALSE(TypeParam::locked(*this->changer, 0));
  EXPECT_EQ(this->prefs().getInt(TypeParam::lockKey), 0);

  TypeParam::change(*this->changer, 1);
  this->frame();
  EXPECT_TRUE(this->showsLocked());
  EXPECT_EQ(this->parts.price->text, "1000");
  // The single lock key follows the entry on show: 0 at entry 0, 1 here, and 0 again at entry 2.
  EXPECT_EQ(this->prefs().getInt(TypeParam::lockKey), 1);

  TypeParam::change(*this->changer, 1);  // bought earlier
  this->frame();
  EXPECT_TRUE(this->showsOwned());
  EXPECT_EQ(this->prefs().getInt(TypeParam::lockKey), 0);

  // The buttons follow the lock state, whatever was switched a moment before.
  this->parts.buy->setActive(true);
  this->parts.lockedImage->setActive(true);
  this->frame();
  EXPECT_TRUE(this->showsOwned());
}

TYPED_TEST(ShowroomTest, BuyingAtExactlyThePriceSucceedsAndOneCoinShortChangesNoKey) {
  this->prefs().setInt("CoinNo", 1999);
  this->open();
  TypeParam::change(*this->changer, 2);  // 2000 coins
  this->frame();
  ASSERT_TRUE(this->showsLocked());

  // Taken after the frame above, so the lock key written for entry 2 is already in the snapshot
  // and cannot show up as a difference.
  const auto before = this->prefs().entries();
  // Pressed by method name, which is the same in both twins and so needs no place in the tables.
  this->press(*this->changer, "BuyCurrentCar");
  EXPECT_EQ(this->prefs().entries(), before) << "one coin short: no key changes";
  this->frame();
  EXPECT_TRUE(this->showsLocked());
  EXPECT_TRUE(TypeParam::locked(*this->changer, 2));

  this->prefs().setInt("CoinNo", 2000);
  this->press(*this->changer, "BuyCurrentCar");
  EXPECT_EQ(this->prefs().getInt("CoinNo"), 0);
  EXPECT_EQ(this->prefs().getInt(std::string(TypeParam::flag) + "2"), 1);
  // Asserted before the next frame: the purchase itself must switch the buttons, without waiting
  // for the lock check.
  EXPECT_TRUE(this->parts.select->activeSelf()) << "the select button replaces the buy button at once";
  EXPECT_FALSE(this->parts.buy->activeSelf());
  this->frame();
  EXPECT_TRUE(this->showsOwned());
  EXPECT_EQ(this->menu.coins->text, "0");

  // Browsing away and back keeps it bought.
  TypeParam::change(*this->changer, 1);
  // From 2 to 3 and back to 2, so the state has to be worked out again from the stored flag.
  TypeParam::change(*this->changer, -1);
  this->frame();
  EXPECT_TRUE(this->showsOwned());
  EXPECT_THAT(this->errors(), IsEmpty());
}

TYPED_TEST(ShowroomTest, SelectWorksOnlyForTheVehicleTypeChosenInTheMenu) {
  this->open();
  this->frame();
  TypeParam::change(*this->changer, 3);
  // The panel must be open first, or its closing could not be seen.
  this->menu.panel(TypeParam::closes).setActive(true);
  // Browsing already stored 3. Without this reset the last part would find 3 even if selecting
  // wrote nothing.
  TypeParam::setGlobal(0);  // as if the other showroom had written it

  this->menu.ui->Vehicles = TypeParam::otherType;
  TypeParam::select(*this->changer);
  EXPECT_EQ(TypeParam::global(), 0);
  EXPECT_TRUE(this->menu.panel(TypeParam::closes).activeSelf());
  EXPECT_FALSE(this->menu.panel(TypeParam::opens).activeSelf());
  EXPECT_FALSE(this->prefs().hasKey("Enumtype"));

  this->menu.ui->Vehicles = TypeParam::type;
  TypeParam::select(*this->changer);
  EXPECT_EQ(TypeParam::global(), 3);
  EXPECT_FALSE(this->menu.panel(TypeParam::closes).activeSelf());
  EXPECT_TRUE(this->menu.panel(TypeParam::opens).activeSelf());
  EXPECT_EQ(this->prefs().getInt("Enumtype"), TypeParam::enumType);
  // For taxis the expected value is 0, which a key never written could also read as, so its
  // presence is checked separately.
  EXPECT_TRUE(this->prefs().hasKey("Enumtype"));
}

TYPED_TEST(ShowroomTest, TheFirstChangerStaysTheInstance) {
  this->open();
  typename TypeParam::Changer* first = this->changer;
  engine::Object& other = this->make("OtherShowroom");
  other.addComponent<typename TypeParam::Changer>();
  this->enter(other);  // its browse step fails on its empty catalogue, and it is not stored
  EXPECT_EQ(TypeParam::instance().get(), first);
  // The destruction is completed by the frame that follows, and the static reference must then
  // read empty without the test clearing it.
  this->eng().destroy(this->parts.root->root());
  this->frame();
  EXPECT_FALSE(TypeParam::instance()) << "gone with its object";
}

// ---- the taxi flags are the car showroom's too ----------------------------------------------

// What a watched unlock-car ad grants: the entry on show, as if bought, and no coin spent.
TYPED_TEST(ShowroomTest, AnUnlockByAdMakesTheEntryOnShowTheirsWithoutItsPrice) {
  // Far below the price of 2000, so the entry cannot become owned through an ordinary purchase.
  this->prefs().setInt("CoinNo", 10);
  this->open();
  TypeParam::change(*this->changer, 2);
  this->frame();
  ASSERT_TRUE(this->showsLocked());
  this->changer->unlockShownByAd();
  EXPECT_EQ(this->prefs().getInt(std::string(TypeParam::flag) + "2"), 1);
  // Only the entry on show is granted; its neighbour stays unbought.
  EXPECT_EQ(this->prefs().getInt(std::string(TypeParam::flag) + "1"), 0);
  EXPECT_EQ(this->prefs().getInt("CoinNo"), 10);
  this->frame();
  EXPECT_TRUE(this->showsOwned());
}

// A plain class fixes the side to taxis, so TEST_F can be used and members are reached without
// this->.
class TaxiShowroomTest : public ShowroomTest<TaxiSide> {};

TEST_F(TaxiShowroomTest, BuyingATaxiMarksTheSharedFlagAndAFlagSetElsewhereUnlocksTheTaxi) {
  prefs().setInt("CoinNo", 5000);
  prefs().setInt("isTruckPurchased1", 1);  // variant 1 bought in the car showroom
  open();
  changer->ChangeTaxi(1);
  frame();
  EXPECT_TRUE(showsOwned());

  changer->ChangeTaxi(1);
  frame();
  ASSERT_TRUE(showsLocked());
  changer->BuyCurrentCar();
  EXPECT_EQ(prefs().getInt("isTruckPurchased2"), 1);
  // 5000 less the 2000 of entry 2. Entry 1 cost nothing here, as its flag was already set.
  EXPECT_EQ(prefs().getInt("CoinNo"), 3000);
  EXPECT_FALSE(prefs().hasKey("isBusPurchased2"));
}

}  // namespace
}  // namespace stopline::test
