// Generational slot handles: what makes a reference to a destroyed object read as empty.
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/handles.h"
#include "platform/engine/object.h"  // Ref<T>::get

namespace stopline::engine {
namespace {

using Table = detail::SlotTable<int>;
using Id = Table::Id;

// Both halves must match: the index alone would treat an old id and the current id of a reused
// slot as equal.
bool same(Id a, Id b) { return a.index == b.index && a.generation == b.generation; }

TEST(SlotTableTest, IdsNameTheirItemUntilReleased) {
  Table table;
  int a = 1, b = 2, c = 3;
  Id ia = table.insert(&a), ib = table.insert(&b), ic = table.insert(&c);
  EXPECT_EQ(ia.index, 0u);
  EXPECT_EQ(ib.index, 1u);
  EXPECT_EQ(ic.index, 2u);
  EXPECT_EQ(table.get(ib.index, ib.generation), &b);

  // Releasing the middle item empties only its slot. The neighbours are not shifted, since their
  // ids hold plain indexes.
  table.release(ib);
  EXPECT_EQ(table.get(ib.index, ib.generation), nullptr);
  EXPECT_EQ(table.get(ia.index, ia.generation), &a);
  EXPECT_EQ(table.get(ic.index, ic.generation), &c);
}

TEST(SlotTableTest, AReusedSlotDoesNotAnswerToItsOldIds) {
  Table table;
  int a = 1, b = 2, c = 3;
  Id first = table.insert(&a);
  table.release(first);
  Id second = table.insert(&b);
  EXPECT_EQ(second.index, first.index);  // the slot is reused...
  EXPECT_NE(second.generation, first.generation);  // ...under a new generation
  EXPECT_EQ(table.get(first.index, first.generation), nullptr);
  EXPECT_EQ(table.get(second.index, second.generation), &b);

  // Many generations later, none of the old ids answers.
  std::vector<Id> old{first, second};
  // With this slot free, each insert and release pair in the loop goes through it again, so old
  // gathers 1002 ids of one slot.
  table.release(second);
  for (int i = 0; i < 1000; ++i) {
    Id id = table.insert(&c);
    old.push_back(id);
    table.release(id);
  }
  // The slot is occupied again before the check, so an old id whose generation came round again
  // would return &a instead of null.
  Id now = table.insert(&a);
  for (const Id& id : old) EXPECT_EQ(table.get(id.index, id.generation), nullptr);
  EXPECT_EQ(table.get(now.index, now.generation), &a);
}

TEST(SlotTableTest, ReleasingAStaleIdChangesNothing) {
  // A double destroy must not put the slot on the free list twice (two objects in one slot).
  Table table;
  int a = 1, b = 2, c = 3;
  Id ia = table.insert(&a);
  table.release(ia);
  Id ib = table.insert(&b);
  table.release(ia);  // stale: b stays
  EXPECT_EQ(table.get(ib.index, ib.generation), &b);
  // If the stale release had put slot 0 on the free list, this insert would land on top of b. With
  // nothing free, c gets a slot of its own.
  Id ic = table.insert(&c);
  EXPECT_NE(ic.index, ib.index);
  EXPECT_EQ(table.get(ib.index, ib.generation), &b);
  EXPECT_EQ(table.get(ic.index, ic.generation), &c);

  // Only slots 0 and 1 exist, so both release and get have to check the index against the table's
  // size before they look at a slot.
  table.release({99, 1});  // never issued
  EXPECT_EQ(table.get(99, 1), nullptr);
}

TEST(SlotTableTest, TheDefaultIdIsAlwaysEmpty) {
  Table table;
  int a = 1;
  Id ia = table.insert(&a);
  // Slot 0 must be occupied here: the lookup below then finds null because of the generation and
  // not because the slot is vacant.
  ASSERT_EQ(ia.index, 0u);
  Id none{};
  EXPECT_EQ(table.get(none.index, none.generation), nullptr);  // generation 0 is never issued
  EXPECT_NE(ia.generation, 0u);
}

TEST(SlotTableTest, TheSameOperationsGiveTheSameIds) {
  // Runs are reproducible: a scenario replayed gives every object the same slot.
  auto run = [] {
    Table table;
    static int item = 0;
    std::vector<Id> live, issued;
    for (int step = 0; step < 200; ++step) {
      // Two inserts go before each release, so live grows. Step 2 releases entry 14 % 2 = 0, step
      // 5 releases entry 35 % 3 = 2: the choice looks scattered but is the same in each run.
      if (step % 3 == 2 && !live.empty()) {
        table.release(live[(step * 7) % live.size()]);
        // The same entry as in the line above, because releasing changes the table and leaves
        // live.size() alone until this erase.
        live.erase(live.begin() + static_cast<long>((step * 7) % live.size()));
      } else {
        live.push_back(table.insert(&item));
        issued.push_back(live.back());
      }
    }
    return issued;
  };
  auto a = run(), b = run();
  // The loop below indexes b by a's size, so a difference in length has to stop the test here.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(same(a[i], b[i])) << i;
}

// The free list works as a stack. Slots 0 and 2 are released in that order, so 2 comes back first,
// then 0; with the list empty, the table grows to index 3. Slot 1 stays taken by b throughout.
TEST(SlotTableTest, FreedSlotsAreReusedLastFreedFirst) {
  Table table;
  int x = 0;
  Id a = table.insert(&x), b = table.insert(&x), c = table.insert(&x);
  table.release(a);
  table.release(c);
  EXPECT_EQ(table.insert(&x).index, c.index);
  EXPECT_EQ(table.insert(&x).index, a.index);
  EXPECT_EQ(table.insert(&x).index, 3u);
  (void)b;
}

TEST(HandleTest, EmptyHandlesThrowNamingTheirField) {
  ObjectRef object;
  Ref<Component> component;
  ResRef<Resource> resource;
  EXPECT_FALSE(object);
  EXPECT_FALSE(component);
  EXPECT_FALSE(resource);
  EXPECT_EQ(object.get(), nullptr);

  object.setLabel("busStop");
  try {
    (void)*object;
    // Reached only if the dereference did not throw. FAIL leaves the test at once.
    FAIL();
  } catch (const MissingReference& e) {
    EXPECT_STREQ(e.what(), "busStop is not set (or its object was destroyed)");
  }
  EXPECT_THROW((void)component.operator->(), MissingReference);
  EXPECT_THROW((void)*resource, MissingReference);

  // Assigning another handle keeps the field's own name.
  ObjectRef other;
  other.setLabel("other");
  object = other;
  EXPECT_STREQ(object.label(), "busStop");
  ObjectRef copy = other;  // a new handle takes the name along
  EXPECT_STREQ(copy.label(), "other");
}

TEST(HandleTest, ResourceHandlesShareTheResource) {
  auto paint = std::make_shared<Resource>();
  paint->name = "Red";
  ResRef<Resource> a(paint), b;
  b = a;
  EXPECT_TRUE(a == b);
  EXPECT_EQ(b->name, "Red");
  // Compares pointers: b refers to the very object paint owns, not to an equal copy.
  EXPECT_EQ(b.shared(), paint);
}

TEST(HandleTest, AnArrayChecksEveryIndex) {
  Array<int> prices{100, 200};
  prices.setLabel("prices");
  EXPECT_EQ(prices[1], 200);
  EXPECT_EQ(prices.length(), 2);
  struct Case {
    long long index;
    const char* what;
  };
  // The last index is 2^40, whose low 32 bits are all zero. Narrowed to 32 bits it would become 0
  // and pass as valid, so the check has to be made on the full 64-bit value.
  for (const Case& c : {Case{2, "index 2 is outside prices (2 elements)"},
                        Case{-1, "index -1 is outside prices (2 elements)"},
                        Case{1LL << 40, "index 1099511627776 is outside prices (2 elements)"}}) {
    try {
      (void)prices[c.index];
      // Unlike FAIL, this records the failure and lets the remaining cases run.
      ADD_FAILURE() << c.index;
    } catch (const IndexOutOfRange& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
  }
  Array<int> one{5};
  one.setLabel("lives");
  EXPECT_THROW(one[1], IndexOutOfRange);
  try {
    (void)one[3];
  } catch (const IndexOutOfRange& e) {
    EXPECT_STREQ(e.what(), "index 3 is outside lives (1 element)");
  }
  // With no elements, even index 0 is out of range.
  Array<int> empty;
  EXPECT_THROW(empty[0], IndexOutOfRange);
}

}  // namespace
}  // namespace stopline::engine
