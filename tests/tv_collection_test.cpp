// Collections: growth by limit and delta, owning and non-owning variants,
// insertion and removal by index and by item, and their bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tv/collection.h"

namespace {

using namespace tv;

// Counts its destructions.
struct Record {
  explicit Record(int v, int* gone) : value(v), destroyed(gone) {}
  ~Record() { ++*destroyed; }
  int value;
  // The counter belongs to the test and must outlive the record, since the destructor writes
  // through this pointer.
  int* destroyed;
};

TEST(TvCollectionTest, StartsWithLimitTwentyAndGrowsByFive) {
  StringCollection c;
  EXPECT_EQ(c.limit(), 20u);
  EXPECT_EQ(c.delta(), 5u);
  const std::vector<std::pair<int, std::size_t>> steps = {{20, 20}, {21, 25}, {25, 25}, {26, 30}};
  int n = 0;
  // n carries over from row to row, so a row adds just the missing items: 20, then 1, 4 and 1. The
  // limit moves when an insert finds the collection full: the 21st item takes it from 20 to 25,
  // the 26th to 30.
  for (const auto& [count, limit] : steps) {
    while (n < count) c.insert(std::make_unique<std::string>(std::to_string(n++)));
    EXPECT_EQ(c.limit(), limit) << count << " items";
  }
  EXPECT_EQ(c.count(), 26u);
  EXPECT_EQ(c.itemText(25), "25");
}

TEST(TvCollectionTest, FixedCollectionRefusesOneMore) {
  // Limit 2 with a delta of 0 leaves no room to grow, so the third insert throws and the count
  // stays at 2.
  Collection<int> c(2, 0);
  c.insert(std::make_unique<int>(1));
  c.insert(std::make_unique<int>(2));
  EXPECT_THROW(c.insert(std::make_unique<int>(3)), std::length_error);
  EXPECT_EQ(c.count(), 2u);
}

TEST(TvCollectionTest, OwningCollectionDestroysWhatItFrees) {
  int destroyed = 0;
  {
    Collection<Record> c;
    for (int i = 0; i < 4; ++i) c.insert(std::make_unique<Record>(i, &destroyed));
    // Values 0 1 2 3 become 0 2 3 here, 2 3 after atRemove(0), and 2 once at(1), which is 3, is
    // freed.
    c.atFree(1);
    EXPECT_EQ(destroyed, 1);
    std::unique_ptr<Record> kept = c.atRemove(0);
    EXPECT_EQ(kept->value, 0);
    EXPECT_EQ(destroyed, 1) << "a removed item is handed back, not destroyed";
    Record* last = c.at(1);
    c.free(last);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(c.count(), 1u);
    EXPECT_EQ(c.at(0)->value, 2);
  }
  EXPECT_EQ(destroyed, 4) << "the rest go with the collection, the kept one with its owner";
}

TEST(TvCollectionTest, BorrowingCollectionNeverDestroys) {
  int destroyed = 0;
  std::vector<std::unique_ptr<Record>> owner;
  for (int i = 0; i < 3; ++i) owner.push_back(std::make_unique<Record>(i, &destroyed));
  {
    Collection<Record, Ownership::borrowing> view;
    for (auto& r : owner) view.insert(r.get());
    view.atFree(0);
    view.freeAll();
    // Emptying the view left the records alive, so the same pointer can go in again and becomes
    // index 0.
    view.insert(owner[2].get());
    EXPECT_EQ(view.indexOf(owner[2].get()), 0u);
  }
  EXPECT_EQ(destroyed, 0);
}

TEST(TvCollectionTest, InsertAtAndSearch) {
  Collection<int> c;
  c.insert(std::make_unique<int>(10));
  c.insert(std::make_unique<int>(30));
  // 10 30 becomes 10 20 30, and the next call puts 5 in front; later items move up by one.
  c.atInsert(1, std::make_unique<int>(20));
  c.atInsert(0, std::make_unique<int>(5));
  std::vector<int> seen;
  c.forEach([&](int v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int>{5, 10, 20, 30}));
  int* big = c.firstThat([](int v) { return v > 15; });
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(*big, 20);
  EXPECT_EQ(c.indexOf(big), 2u);
  EXPECT_EQ(c.firstThat([](int v) { return v > 99; }), nullptr);
  int stranger = 0;
  EXPECT_FALSE(c.indexOf(&stranger).has_value());
  EXPECT_EQ(c.remove(&stranger), nullptr) << "an item that is not here is ignored";
}

TEST(TvCollectionTest, IndexesPastTheEndAreRefused) {
  Collection<int> c;
  c.insert(std::make_unique<int>(1));
  EXPECT_THROW(c.at(1), std::out_of_range);
  EXPECT_THROW(c.atRemove(1), std::out_of_range);
  // With one item, index 1 is past the end for reading and removal; insertion is tried at 2, one
  // beyond the append position.
  EXPECT_THROW(c.atInsert(2, std::make_unique<int>(2)), std::out_of_range);
  EXPECT_EQ(c.itemText(0), "") << "items that are not strings have no text";
}

}  // namespace
