#include "key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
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

// The table's listing pieces, joined.
std::string joined(const KeyTable& keys) {
  std::string line;
  for (std::string_view piece : keys.listing()) line += piece;
  return line;
}

TEST(KeyTableTest, StartsWithEveryOneOfItsSlotsFree) {
  for (std::int32_t M : {1, 2, 3, 10, 1000, 4097, 70001}) {
    KeyTable keys;
    ASSERT_TRUE(createKeyTable(keys, M));
    EXPECT_EQ(joined(keys), listingOf(std::vector<std::string>(M))) << M;
    EXPECT_EQ(keys.length(), 2u * M);
    for (std::int32_t slot = 0; slot < M; ++slot) ASSERT_EQ(slotWord(keys, slot), "") << slot;
  }
}

TEST(KeyTableTest, ListingFollowsEveryStore) {
  KeyTable keys;
  ASSERT_TRUE(createKeyTable(keys, 10));
  storeWord(keys, 7, "cat");
  EXPECT_EQ(joined(keys), ", , , , , , , cat, , , ");
  storeWord(keys, 2, "act");
  EXPECT_EQ(joined(keys), ", , act, , , , , cat, , , ");
  storeWord(keys, 7, "cat");  // the same word again changes nothing
  EXPECT_EQ(joined(keys), ", , act, , , , , cat, , , ");
  storeWord(keys, 0, "a,b");
  storeWord(keys, 9, std::string("\0z", 2));
  EXPECT_EQ(joined(keys), std::string("a,b, , act, , , , , cat, , \0z, ", 31));
  EXPECT_EQ(slotWord(keys, 0), "a,b");
  EXPECT_EQ(slotWord(keys, 2), "act");
  EXPECT_EQ(slotWord(keys, 7), "cat");
  EXPECT_EQ(slotWord(keys, 9), std::string_view("\0z", 2));
  EXPECT_EQ(slotWord(keys, 8), "");
}

TEST(KeyTableTest, MovedTableKeepsItsListing) {
  KeyTable keys;
  ASSERT_TRUE(createKeyTable(keys, 1));
  KeyTable moved = std::move(keys);
  EXPECT_EQ(joined(moved), ", ");
  storeWord(moved, 0, "x");
  KeyTable again;
  again = std::move(moved);
  EXPECT_EQ(joined(again), "x, ");
}

// Every piece is whole slots, within both block limits unless it is one slot,
// and there are no more pieces than the limits allow. The words here are
// letters, so a piece's slots are what its separators end.
void expectPiecesWithinLimits(const KeyTable& keys, const BlockLimits& limits) {
  EXPECT_LE(keys.listing().size(), limits.maxBlocks);
  std::vector<std::pair<std::size_t, std::size_t>> slotsAndWords;
  std::size_t allWords = 0;
  for (std::string_view piece : keys.listing()) {
    ASSERT_GE(piece.size(), 2u);
    EXPECT_EQ(piece.substr(piece.size() - 2), ", ");
    std::size_t slots = 0, words = 0;
    for (std::size_t from = 0, at; (at = piece.find(", ", from)) != std::string_view::npos; from = at + 2) {
      ++slots;
      words += at > from;
    }
    slotsAndWords.emplace_back(slots, words);
    allWords += words;
  }
  const std::uint64_t limit = std::max<std::uint64_t>(limits.leastLimit,
                                                      (keys.length() + limits.share - 1) / limits.share);
  const std::size_t wordLimit = std::max(limits.leastWords, (allWords + limits.share - 1) / limits.share);
  for (std::size_t i = 0; i < slotsAndWords.size(); ++i) {
    const auto [slots, words] = slotsAndWords[i];
    EXPECT_TRUE(slots == 1 || (keys.listing()[i].size() <= limit && words <= wordLimit))
        << keys.listing()[i].size() << " bytes, " << slots << " slots, " << words << " words";
  }
}

// Stores random words, one in 16 of them longer than longWord, at random
// slots and often at the first and last, some of them again; after every
// store compares the stored slot and its neighbours with plain slots and
// checks the pieces, and every checkEvery stores the whole line and every
// slot. Returns the table's splits and merges.
std::pair<std::int64_t, std::int64_t> checkAgainstPlainSlots(std::int32_t M, const BlockLimits& limits, int stores, std::size_t longWord,
                           int checkEvery) {
  std::mt19937 random(20261221u + static_cast<unsigned>(M));
  KeyTable keys;
  EXPECT_TRUE(keys.create(M, limits));
  std::vector<std::string> slots(M);
  for (int store = 0; store < stores; ++store) {
    std::int32_t slot = static_cast<std::int32_t>(random() % M);
    if (store % 97 == 0) slot = 0;
    if (store % 89 == 0) slot = M - 1;
    std::string word = slots[slot];
    if (word.empty()) {
      const std::size_t length = random() % 16 == 0 ? longWord + random() % longWord : 1 + random() % 12;
      word = std::string(length, static_cast<char>('a' + random() % 26));
      word[0] = static_cast<char>('A' + store % 26);
    }
    const std::size_t piecesBefore = keys.listing().size();
    const std::int64_t mergesBefore = keys.merges();
    storeWord(keys, slot, word);
    slots[slot] = word;
    if (keys.merges() != mergesBefore) {
      EXPECT_LE(keys.listing().size(), 4 * limits.share + 1) << store;
    }
    EXPECT_LE(keys.listing().size(), piecesBefore + 2) << store;
    EXPECT_LE(keys.listing().size(), limits.maxBlocks) << store;
    for (std::int32_t s = std::max(0, slot - 1); s <= std::min(M - 1, slot + 1); ++s) {
      EXPECT_EQ(slotWord(keys, s), slots[s]) << "M " << M << " store " << store << " slot " << s;
    }
    if (store % checkEvery == 0 || store == stores - 1) {
      EXPECT_EQ(joined(keys), listingOf(slots)) << "M " << M << " store " << store;
      expectPiecesWithinLimits(keys, limits);
      for (std::int32_t s = 0; s < M; ++s) {
        if (slotWord(keys, s) != slots[s]) {
          ADD_FAILURE() << "M " << M << " store " << store << " slot " << s;
          return {keys.splits(), keys.merges()};
        }
      }
    }
  }
  return {keys.splits(), keys.merges()};
}

TEST(KeyTableTest, AgreesWithPlainSlotsThroughManySplitsAndMerges) {
  // Tiny limits, so that a few thousand slots split and merge their blocks
  // again and again. Smallest first: at least 16 bytes and 2 words or a 4th
  // of the line and its words, words spelled out 2 slots at a time, merges
  // past 20 blocks. The long words are longer than most limits these lines
  // reach.
  std::int64_t splits = 0, merges = 0;
  for (const BlockLimits& tiny : {BlockLimits{16, 2, 4, 4, 20}, BlockLimits{64, 4, 8, 8, 40}}) {
    for (std::int32_t M : {1, 2, 7, 64, 97, 500}) {
      const auto [split, merged] = checkAgainstPlainSlots(M, tiny, 3 * M + 20, 100, 1);
      splits += split;
      merges += merged;
    }
    for (std::size_t longWord : {100, 2000}) {
      const auto [split, merged] = checkAgainstPlainSlots(5000, tiny, 1500, longWord, 7);
      splits += split;
      merges += merged;
    }
  }
  // A line long enough that the table makes its own separators, and grows
  // them as merges make longer blocks.
  const auto [split, merged] = checkAgainstPlainSlots(400000, BlockLimits{64, 4, 8, 8, 40}, 600, 100, 200);
  splits += split;
  merges += merged;
  EXPECT_GE(splits, 60);
  EXPECT_GE(merges, 10);
}

TEST(KeyTableTest, AgreesWithPlainSlotsUnderTheProgramsLimits) {
  // 3000000 slots start as 92 blocks; a store into free slots carves two
  // more, so blocks are merged after a few hundred stores. Some words are
  // longer than the least limit.
  const auto [splits, merges] = checkAgainstPlainSlots(3000000, BlockLimits{}, 2500, 70000, 1000);
  EXPECT_GE(splits, 50);
  EXPECT_GE(merges, 1);
}

TEST(KeyTableTest, LargestTableStartsFreeAndCostsLittle) {
  KeyTable keys;
  ASSERT_TRUE(createKeyTable(keys, 2147483647));
  EXPECT_EQ(keys.length(), std::uint64_t{4294967294});
  EXPECT_LE(keys.listing().size(), 251u);
  storeWord(keys, 2147483646, "last");
  storeWord(keys, 0, "first");
  const std::vector<std::string_view>& pieces = keys.listing();
  EXPECT_EQ(pieces.front().substr(0, 9), "first, , ");
  EXPECT_EQ(pieces.back().substr(pieces.back().size() - 10), ", , last, ");
  EXPECT_EQ(keys.length(), std::uint64_t{4294967294} + 9);
  EXPECT_EQ(slotWord(keys, 2147483646), "last");
  EXPECT_EQ(slotWord(keys, 2147483645), "");
  EXPECT_EQ(slotWord(keys, 0), "first");
}

TEST(KeyTableTest, StoringAnotherWordIntoATakenSlotIsRefused) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build";
#else
  KeyTable keys;
  ASSERT_TRUE(createKeyTable(keys, 3));
  storeWord(keys, 1, "cat");
  EXPECT_DEATH(storeWord(keys, 1, "dog"), "");
  EXPECT_DEATH(storeWord(keys, 2, ""), "");
#endif
}

}  // namespace
