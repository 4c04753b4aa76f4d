#include "menu/car_showroom.h"

#include <string>
#include <vector>

#include "menu/menu_fixture.h"

namespace stopline {
namespace {

using engine::Object;

// Quarter seconds add up exactly, so the frame in which 3 s end is known.
constexpr double kQuarter = 0.25;

// What the tests need to know of each member of the family.
template <typename T>
struct Member;
template <>
struct Member<CarSelectionHandler> {
  static constexpr const char* flag = "isTruckPurchased";
  static constexpr const char* choice = "truckselect";
  static constexpr const char* selectionPanel = "BusSelectionPanel";
  static constexpr const char* modesPanel = "BusModesPanel";
};
template <>
struct Member<RealCarSelection> {
  static constexpr const char* flag = "isCarPurchased";
  static constexpr const char* choice = "Carselect";
  static constexpr const char* selectionPanel = "CarSelectionPanel";
  static constexpr const char* modesPanel = "CarModesPanel";
};

// The showroom panel holds the script's object with its three variants, the two buttons, the
// price label and the message (hidden); the mode panel stands beside it, hidden.
template <typename T>
class CarShowroomTest : public test::MenuTest {
 protected:
  using M = Member<T>;

  Object* panel = nullptr;
  Object* modes = nullptr;
  T* showroom = nullptr;
  std::vector<Object*> variants;
  Object* select = nullptr;
  Object* buy = nullptr;
  Object* message = nullptr;
  engine::Text* price = nullptr;

  void SetUp() override {
    test::MenuTest::SetUp();
    T::Instance = {};
    Object& root = make("Garage");
    panel = &make("Selection", root);
    modes = &make("Modes", root);
    modes->setActive(false);
    Object& stand = make("Showroom", *panel);
    showroom = &stand.addComponent<T>();
    for (int i = 0; i < 3; ++i) {
      variants.push_back(&make("Variant" + std::to_string(i), stand));
      variants.back()->setActive(false);
      showroom->taxiselection.push_back(*variants.back());
    }
    select = &make("Select", stand);
    buy = &make("Buy", stand);
    message = &make("Message", stand);
    message->setActive(false);
    price = &make("Price", stand).addComponent<engine::Text>();
    showroom->selectButton = *select;
    showroom->buyButton = *buy;
    showroom->MessageDialogText = *message;
    showroom->CarBuyText = price;
    setPanels(*showroom, *panel, *modes);
  }
  void TearDown() override {
    T::Instance = {};
    test::MenuTest::TearDown();
  }

  static void setPanels(T& s, Object& selection, Object& mode) {
    const engine::TypeInfo* type = s.type();
    type->field(M::selectionPanel)->set(s, {engine::ObjectRef(selection)});
    type->field(M::modesPanel)->set(s, {engine::ObjectRef(mode)});
  }

  // Live, through its first frame.
  void open(double dt = test::kFrameTime) {
    enter(*panel->parent());
    frame(dt);
  }
  void press(const std::string& op) { test::MenuTest::press(*showroom, op); }

  std::string flag(int i) const { return M::flag + std::to_string(i); }
  void own(int i) { prefs().setInt(flag(i), 1); }

  // The variants on show, by index.
  std::vector<int> onShow() const {
    std::vector<int> out;
    for (int i = 0; i < 3; ++i)
      if (variants[static_cast<std::size_t>(i)]->activeSelf()) out.push_back(i);
    return out;
  }
  // "select" or "buy": the button shown (both or neither are faults).
  std::string button() const {
    if (select->activeSelf() == buy->activeSelf()) return "both or neither";
    return select->activeSelf() ? "select" : "buy";
  }
};

using Members = ::testing::Types<CarSelectionHandler, RealCarSelection>;
TYPED_TEST_SUITE(CarShowroomTest, Members);

TYPED_TEST(CarShowroomTest, FreshInstallStartsAtVariantZeroOwnedAndChosen) {
  this->open();

  EXPECT_EQ(this->showroom->currentTruckIndex, 0);
  EXPECT_EQ(this->showroom->CarBuy, 1000);
  EXPECT_EQ(this->price->text, "1000");
  EXPECT_EQ(this->prefs().getInt(this->flag(0)), 1) << "variant 0 is the player's from the first frame";
  EXPECT_EQ(this->button(), "select");
  EXPECT_EQ(this->onShow(), std::vector<int>{0});
  EXPECT_EQ(this->showroom->Car_Selected, 0);
  EXPECT_FALSE(this->prefs().hasKey(Member<TypeParam>::choice)) << "looking stores no choice";
  EXPECT_TRUE(this->errors().empty());
}

TYPED_TEST(CarShowroomTest, StartsAtVariantZeroWhateverIsStored) {
  this->own(2);
  this->prefs().setInt(Member<TypeParam>::choice, 2);
  this->open();

  EXPECT_EQ(this->showroom->Car_Selected, 2) << "read on the first frame";
  EXPECT_EQ(this->showroom->currentTruckIndex, 0);
  EXPECT_EQ(this->onShow(), std::vector<int>{0}) << "the row shows the variant it is at";
  EXPECT_EQ(this->button(), "select");
}

// Variant 1 is not owned, variants 0 and 2 are: each browse step lands where the row allows,
// keeps the price at 1,000 × (index + 1) and shows the button of the variant reached.
TYPED_TEST(CarShowroomTest, BrowsingStopsAtBothEndsAndFollowsOwnership) {
  this->own(2);
  this->open();
  struct Step {
    const char* op;
    int index;
    const char* button;
  };
  const Step steps[] = {
      {"PreviousTruck", 0, "select"},  // at the left end: stays
      {"NextTruck", 1, "buy"},
      {"NextTruck", 2, "select"},
      {"NextTruck", 2, "select"},  // at the right end: stays
      {"PreviousTruck", 1, "buy"},
      {"PreviousTruck", 0, "select"},
      {"PreviousTruck", 0, "select"},
  };
  for (const Step& s : steps) {
    this->press(s.op);
    SCOPED_TRACE(std::string(s.op) + " to " + std::to_string(s.index));
    EXPECT_EQ(this->showroom->currentTruckIndex, s.index);
    const int expectedPrice = 1000 * (s.index + 1);
    EXPECT_EQ(this->showroom->CarBuy, expectedPrice);
    EXPECT_EQ(this->price->text, std::to_string(expectedPrice));
    EXPECT_EQ(this->button(), s.button) << "right after the step";
    this->frame();
    EXPECT_EQ(this->showroom->currentTruckIndex, s.index) << "the refresh leaves the variant where it is";
    EXPECT_EQ(this->onShow(), std::vector<int>{s.index});
    EXPECT_EQ(this->button(), s.button) << "after the refresh";
  }
  EXPECT_TRUE(this->errors().empty());
}

// The player's livery is 2. Opening the panel (it starts at variant 0) and browsing changes
// nothing stored; SELECT stores the owned variant on show, and only an owned one.
TYPED_TEST(CarShowroomTest, LookingNeverChangesTheStoredChoiceAndSelectStoresTheOwnedVariantOnShow) {
  this->own(2);
  const char* key = Member<TypeParam>::choice;
  this->prefs().setInt(key, 2);
  this->open();
  this->frames(3);
  EXPECT_EQ(this->prefs().getInt(key), 2) << "opening the panel";
  for (const char* op : {"NextTruck", "NextTruck", "PreviousTruck", "PreviousTruck"}) {
    this->press(op);
    this->frames(2);
    EXPECT_EQ(this->prefs().getInt(key), 2) << "after " << op;
  }
  this->press("NextTruck");  // variant 1, not owned: SELECT stores nothing
  this->press("NextButton");
  EXPECT_EQ(this->prefs().getInt(key), 2);
  this->press("PreviousTruck");  // variant 0, owned
  this->press("NextButton");
  EXPECT_EQ(this->prefs().getInt(key), 0);
  EXPECT_EQ(this->showroom->currentTruckIndex, 0);
}

TYPED_TEST(CarShowroomTest, BuyingVariantOneTakesExactlyItsPrice) {
  this->prefs().setInt("CoinNo", 1999);
  this->open();
  this->press("NextTruck");

  this->press("BuyCurrentCar");
  EXPECT_TRUE(this->message->activeSelf()) << "the not-enough-coins message";
  EXPECT_EQ(this->prefs().getInt("CoinNo"), 1999);
  EXPECT_FALSE(this->prefs().hasKey(this->flag(1)));
  this->frame();
  EXPECT_EQ(this->button(), "buy");

  this->prefs().setInt("CoinNo", 2000);
  this->press("BuyCurrentCar");
  EXPECT_EQ(this->prefs().getInt("CoinNo"), 0);
  EXPECT_EQ(this->prefs().getInt(this->flag(1)), 1);
  EXPECT_EQ(this->button(), "buy") << "buying alone switches no button";
  EXPECT_EQ(this->prefs().getInt(Member<TypeParam>::choice), 0) << "and stores no choice";

  this->frame();
  EXPECT_EQ(this->button(), "select") << "the next frame shows the variant as the player's";
  EXPECT_FALSE(this->prefs().hasKey(Member<TypeParam>::choice)) << "SELECT, not the purchase, stores the choice";
  EXPECT_EQ(this->showroom->currentTruckIndex, 1);
  EXPECT_EQ(this->showroom->CarBuy, 2000);
}

TYPED_TEST(CarShowroomTest, EachMessageHidesWhenItsOwnThreeSecondsEnd) {
  this->open(kQuarter);  // 0.25 s
  auto pressBuyAt = [&](double t) {
    while (this->eng().time().time < t) this->frame(kQuarter);
    this->press("BuyCurrentCar");  // 1,000 coins needed, none there
  };
  auto shownAt = [&](double t) {
    while (this->eng().time().time < t) this->frame(kQuarter);
    return this->message->activeSelf();
  };

  pressBuyAt(0.25);  // ends at 3.25
  EXPECT_TRUE(this->message->activeSelf());
  pressBuyAt(2.0);  // ends at 5.0
  EXPECT_TRUE(shownAt(3.0));
  EXPECT_FALSE(shownAt(3.25)) << "the first press's 3 s are over, although the second's are not";
  pressBuyAt(4.0);  // ends at 7.0
  EXPECT_TRUE(shownAt(4.75));
  EXPECT_FALSE(shownAt(5.0)) << "the second press's 3 s end and hide the message the third showed";
  EXPECT_FALSE(shownAt(7.5));
  EXPECT_EQ(this->eng().runningSequences(), 0u);
  EXPECT_FALSE(this->prefs().hasKey("CoinNo")) << "no key changes";
  EXPECT_FALSE(this->prefs().hasKey(this->flag(1)));
}

TYPED_TEST(CarShowroomTest, LeavingTheShowroomTakesTheMessageAway) {
  this->open();
  this->press("BuyCurrentCar");
  ASSERT_TRUE(this->message->activeSelf());

  this->press("NextButton");  // on to the mode panel: the showroom's sequences end
  EXPECT_TRUE(this->modes->activeSelf());
  EXPECT_FALSE(this->panel->activeSelf());
  this->frames(10);
  this->press("BusModesPanelOff");  // back
  EXPECT_TRUE(this->panel->activeSelf());
  EXPECT_FALSE(this->modes->activeSelf());
  EXPECT_FALSE(this->message->activeSelf()) << "no message left over from the last visit";

  this->press("BuyCurrentCar");
  this->eng().destroy(*this->panel);  // the scene goes while the message is up
  this->frame();
  EXPECT_TRUE(this->errors().empty());
}

TYPED_TEST(CarShowroomTest, TheFirstLiveScriptIsTheInstance) {
  Object& other = this->make("Other");
  auto& second = other.template addComponent<TypeParam>();
  this->open();
  this->enter(other);
  EXPECT_EQ(TypeParam::Instance.get(), this->showroom);

  this->eng().destroy(*this->panel->parent());
  this->frame();
  EXPECT_FALSE(TypeParam::Instance) << "gone with its object";
  Object& third = this->make("Third");
  auto& next = third.template addComponent<TypeParam>();
  this->enter(third);
  EXPECT_EQ(TypeParam::Instance.get(), &next);
  EXPECT_NE(TypeParam::Instance.get(), &second);
}

// The taxi showroom writes the same "isTruckPurchased" flags: a taxi bought there is a variant
// owned here at once, and the other showroom's flags are its own.
using CarShowroomFamilyTest = test::MenuTest;
TEST_F(CarShowroomFamilyTest, TaxiPurchasesAreBusBodyVariantsOwned) {
  Object& root = make("Garage");
  auto build = [&](auto& s) {
    for (int i = 0; i < 3; ++i) s.taxiselection.push_back(make("V" + std::to_string(i), s.object()));
    s.selectButton = make("Select", s.object());
    s.buyButton = make("Buy", s.object());
    s.MessageDialogText = make("Message", s.object());
    s.CarBuyText = &make("Price", s.object()).template addComponent<engine::Text>();
  };
  auto& handler = make("Bus", root).addComponent<CarSelectionHandler>();
  auto& real = make("Car", root).addComponent<RealCarSelection>();
  build(handler);
  build(real);
  enter(root);
  frame();
  press(handler, "NextTruck");
  press(real, "NextTruck");
  ASSERT_FALSE(handler.selectButton->activeSelf());

  prefs().setInt("isTruckPurchased1", 1);  // as the taxi showroom's buy does
  frame();
  EXPECT_TRUE(handler.selectButton->activeSelf());
  EXPECT_FALSE(handler.buyButton->activeSelf());
  press(handler, "NextButton");
  EXPECT_EQ(prefs().getInt("truckselect"), 1);
  EXPECT_FALSE(real.selectButton->activeSelf()) << "the car body variants have flags of their own";
  EXPECT_EQ(prefs().getInt("Carselect"), 0);

  prefs().setInt("CoinNo", 2000);
  press(real, "BuyCurrentCar");
  EXPECT_EQ(prefs().getInt("isCarPurchased1"), 1);
  EXPECT_EQ(prefs().getInt("CoinNo"), 0);
  CarSelectionHandler::Instance = {};
  RealCarSelection::Instance = {};
}

}  // namespace
}  // namespace stopline
