#include "key_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The listing as it must read for these slots: each slot's word, then ", ".
std::string listingOf(const std::vector<std::string>& slots) {
  std::string line;
  for (const std::string& word : slots) line += word + ", ";
  return line;
}

TEST(KeyTableTest, StartsWithEveryOneOfItsSlotsFree) {
  for (std::int32_t M : {1, 2, 3, 10, 1000, 4097}) {
    KeyTable keys;
    ASSERT_TRUE(createKeyTable(keys, M));
    EXPECT_EQ(keys.listing, listingOf(std::vector<std::string>(M))) << M;
    for (std::int32_t slot = 0; slot < M; ++slot) EXPECT_EQ(slotWord(keys, slot), "") << slot;
  }
}

TEST(KeyTableTest, ListingFollowsEveryStore) {
  KeyTable keys;
  ASSERT_TRUE(createKeyTable(keys, 10));
  storeWord(keys, 7, "cat");
  EXPECT_EQ(keys.listing, ", , , , , , , cat, , , ");
  storeWord(keys, 2, "act");
  EXPECT_EQ(keys.listing, ", , act, , , , , cat, , , ");
  storeWord(keys, 7, "cat");  // the same word again changes nothing
  EXPECT_EQ(keys.listing, ", , act, , , , , cat, , , ");
  storeWord(keys, 0, "a,b");
  storeWord(keys, 9, std::string("\0z", 2));
  EXPECT_EQ(keys.listing, std::string("a,b, , act, , , , , cat, , \0z, ", 31));
  EXPECT_EQ(slotWord(keys, 0), "a,b");
  EXPECT_EQ(slotWord(keys, 2), "act");
  EXPECT_EQ(slotWord(keys, 7), "cat");
  EXPECT_EQ(slotWord(keys, 9), std::string_view("\0z", 2));
  EXPECT_EQ(slotWord(keys, 8), "");
}

TEST(KeyTableTest, AgreesWithPlainSlotsUnderRandomStores) {
  std::mt19937 random(20261220);
  for (std::int32_t M : {1, 7, 64, 97, 1000, 3001}) {
    KeyTable keys;
    ASSERT_TRUE(createKeyTable(keys, M));
    std::vector<std::string> slots(M);
    for (int store = 0; store < 2 * M; ++store) {
      const auto slot = static_cast<std::int32_t>(random() % M);
      std::string word = slots[slot];
      if (word.empty()) word = std::string(1 + random() % 12, static_cast<char>('a' + random() % 26));
      storeWord(keys, slot, word);
      slots[slot] = word;
    }
    EXPECT_EQ(keys.listing, listingOf(slots)) << M;
    for (std::int32_t slot = 0; slot < M; ++slot) ASSERT_EQ(slotWord(keys, slot), slots[slot]) << M;
  }
}

TEST(KeyTableTest, LargeTableStartsFree) {
  KeyTable keys;
  ASSERT_TRUE(createKeyTable(keys, 20000000));
  EXPECT_EQ(keys.listing.size(), 40000000u);
  storeWord(keys, 19999999, "last");
  storeWord(keys, 0, "first");
  EXPECT_EQ(keys.listing.substr(0, 9), "first, , ");
  EXPECT_EQ(keys.listing.substr(keys.listing.size() - 10), ", , last, ");
  EXPECT_EQ(slotWord(keys, 19999999), "last");
}

}  // namespace
