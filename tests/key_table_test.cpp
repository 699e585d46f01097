#include "key_table.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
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
    ASSERT_TRUE(keys.create(M));
    EXPECT_EQ(joined(keys), listingOf(std::vector<std::string>(M))) << M;
    EXPECT_EQ(keys.length(), 2u * M);
    for (std::int32_t slot = 0; slot < M; ++slot) ASSERT_EQ(keys.word(slot), "") << slot;
  }
}

TEST(KeyTableTest, ListingFollowsEveryStore) {
  KeyTable keys;
  ASSERT_TRUE(keys.create(10));
  keys.store(7, "cat");
  EXPECT_EQ(joined(keys), ", , , , , , , cat, , , ");
  keys.store(2, "act");
  EXPECT_EQ(joined(keys), ", , act, , , , , cat, , , ");
  keys.store(7, "cat");  // the same word again changes nothing
  EXPECT_EQ(joined(keys), ", , act, , , , , cat, , , ");
  keys.store(0, "a,b");
  keys.store(9, std::string("\0z", 2));
  EXPECT_EQ(joined(keys), std::string("a,b, , act, , , , , cat, , \0z, ", 31));
  EXPECT_EQ(keys.word(0), "a,b");
  EXPECT_EQ(keys.word(2), "act");
  EXPECT_EQ(keys.word(7), "cat");
  EXPECT_EQ(keys.word(9), std::string_view("\0z", 2));
  EXPECT_EQ(keys.word(8), "");
}

TEST(KeyTableTest, ALongWordIsKeptWhereItWasRead) {
  // Longer than a block: its buffer becomes the table's. A short one, and a
  // word already there, are copied or left, and the buffer stays the caller's.
  KeyTable keys;
  ASSERT_TRUE(keys.create(10));
  const std::string long_word(BlockLimits{}.blockBytes + 1, 'x');
  // With room for its ", ", as readWord() leaves it.
  ByteBuffer word;
  word.reserve(long_word.size() + 2);
  word.append(long_word);
  const char* const where = word.data();
  keys.store(3, std::move(word));
  EXPECT_EQ(keys.word(3).data(), where);
  EXPECT_TRUE(word.empty());
  ByteBuffer again(long_word);
  keys.store(3, std::move(again));
  EXPECT_EQ(std::string_view(again), long_word);
  ByteBuffer cat("cat");
  keys.store(4, std::move(cat));
  EXPECT_EQ(std::string_view(cat), "cat");
  EXPECT_EQ(joined(keys), ", , , " + long_word + ", cat, , , , , , ");
  EXPECT_EQ(keys.checkInvariants(), "");
}

TEST(KeyTableTest, MovedTableKeepsItsListing) {
  KeyTable keys;
  ASSERT_TRUE(keys.create(1));
  KeyTable moved = std::move(keys);
  EXPECT_EQ(joined(moved), ", ");
  moved.store(0, "x");
  KeyTable again;
  again = std::move(moved);
  EXPECT_EQ(joined(again), "x, ");
}

// The model: every stored word by slot, in a table of M slots.
using Model = std::map<std::int32_t, std::string>;

// Whether the listing's pieces, joined, are the line the model lists, each
// slot's word then ", ": compared piece by piece, without building the line,
// so that tables of billions of slots can be checked.
::testing::AssertionResult listsAsModel(const KeyTable& keys, const Model& model, std::int32_t M) {
  static const std::string kFree = [] {
    std::string run;
    for (int i = 0; i < 1 << 15; ++i) run += ", ";
    return run;
  }();
  // The expected line as segments: runs of free slots and stored words.
  std::vector<std::string_view> segments;
  std::vector<std::uint64_t> freeBytes;  // for a segment that is a free run; else 0
  std::int64_t next = 0;
  for (const auto& [slot, word] : model) {
    if (slot > next) {
      segments.emplace_back();
      freeBytes.push_back(2 * static_cast<std::uint64_t>(slot - next));
    }
    segments.emplace_back(word);
    freeBytes.push_back(0);
    segments.emplace_back(", ");
    freeBytes.push_back(0);
    next = std::int64_t{slot} + 1;
  }
  if (M > next) {
    segments.emplace_back();
    freeBytes.push_back(2 * static_cast<std::uint64_t>(M - next));
  }
  std::size_t at = 0;         // segment
  std::uint64_t within = 0;   // bytes of it already matched
  std::uint64_t offset = 0;   // in the line
  std::uint64_t total = 0;
  for (std::string_view piece : keys.listing()) {
    total += piece.size();
    while (!piece.empty()) {
      if (at == segments.size()) return ::testing::AssertionFailure() << "the listing is longer than the line";
      const std::uint64_t size = freeBytes[at] != 0 ? freeBytes[at] : segments[at].size();
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(
          {size - within, piece.size(), freeBytes[at] != 0 ? kFree.size() : piece.size()}));
      const std::string_view want = freeBytes[at] != 0 ? std::string_view(kFree).substr(0, take)
                                                       : segments[at].substr(static_cast<std::size_t>(within), take);
      if (piece.substr(0, take) != want) {
        return ::testing::AssertionFailure() << "differs from byte " << offset << " on: got \""
                                             << piece.substr(0, std::min<std::size_t>(take, 40)) << "\", want \""
                                             << want.substr(0, 40) << "\"";
      }
      piece.remove_prefix(take);
      offset += take;
      within += take;
      if (within == size) {
        ++at;
        within = 0;
      }
    }
  }
  if (at != segments.size()) return ::testing::AssertionFailure() << "the listing stops at byte " << offset;
  if (total != keys.length()) {
    return ::testing::AssertionFailure() << "length() is " << keys.length() << ", not " << total;
  }
  return ::testing::AssertionSuccess();
}

// The header's invariants, which the table checks itself, and the bounds on
// blocks and pieces that they give, on the pieces read back as blocks and
// free stretches. The words here are letters, so a piece that begins with ','
// views the separators and any other is a block.
void expectInvariants(const KeyTable& keys, const BlockLimits& limits) {
  ASSERT_EQ(keys.checkInvariants(), "");
  std::size_t blocks = 0;
  std::int64_t slot = 0, longRuns = 0, runBefore = 0;
  std::uint64_t chained = 0;  // the line's bytes but the long runs between blocks
  for (std::string_view piece : keys.listing()) {
    ASSERT_FALSE(piece.empty());
    if (piece[0] == ',') {
      ASSERT_EQ(piece.size() % 2, 0u);
      EXPECT_LE(piece.size(), keys.separatorsLength());
      slot += static_cast<std::int64_t>(piece.size() / 2);
      runBefore += static_cast<std::int64_t>(piece.size() / 2);
      continue;
    }
    longRuns += runBefore >= keys.shortRun();
    if (blocks != 0 && runBefore < keys.shortRun()) chained += 2 * static_cast<std::uint64_t>(runBefore);
    runBefore = 0;
    ASSERT_GE(piece.size(), 3u);
    EXPECT_EQ(piece.substr(piece.size() - 2), ", ");
    for (std::size_t from = 0, end; from < piece.size(); from = end + 2, ++slot) {
      end = piece.find(", ", from);
      ASSERT_NE(end, std::string_view::npos);
    }
    chained += piece.size();
    ++blocks;
  }
  EXPECT_EQ(slot, keys.size());
  EXPECT_EQ(blocks, keys.blocks());
  EXPECT_LE(blocks, keys.listing().size());
  // The bounds on blocks and pieces that the header states.
  const std::uint64_t bound = static_cast<std::uint64_t>(longRuns) + 1 + 2 * chained / limits.blockBytes;
  EXPECT_LE(blocks, bound);
  EXPECT_LE(keys.listing().size(), 2 * blocks + 1 + keys.length() / keys.separatorsLength());
}

// What the header promises of the free slots, read off the pieces: a run of
// free slots between two blocks is spelled out in the first when it is
// shorter than shortRun() and that block is not one long word, and a view
// of the separators otherwise, so no free piece between blocks is shorter
// than that; inside a block, no word is followed by shortRun() free slots
// or more, so what a block spells costs at most 2 * (shortRun() - 1) bytes
// a word beyond the words and their ", ".
void expectFreeRunsWhereTheyBelong(const KeyTable& keys, const BlockLimits& limits) {
  std::int64_t viewed = 0;          // free slots viewed since the last block piece
  std::string_view before;          // the last block piece
  for (std::string_view piece : keys.listing()) {
    if (piece[0] == ',') {
      viewed += static_cast<std::int64_t>(piece.size() / 2);
      continue;
    }
    std::int64_t run = 0;     // free slots after the word at hand
    std::size_t words = 0;    // the piece's bytes through its last word's ", "
    for (std::size_t from = 0, end; from < piece.size(); from = end + 2) {
      end = piece.find(", ", from);
      run = end == from ? run + 1 : 0;
      if (end != from) words = end + 2;
      ASSERT_LT(run, keys.shortRun()) << "a run of free slots too long for a block";
    }
    const bool longWordBefore = before.size() > limits.blockBytes && before.find(", ") + 2 == before.size();
    if (!before.empty() && viewed > 0 && !longWordBefore) {
      EXPECT_GE(viewed, keys.shortRun()) << "a short run between blocks is not spelled out";
    }
    if (!before.empty() && viewed == 0) {
      EXPECT_GT(before.size() + words, limits.blockBytes) << "blocks that touch and could be one";
    }
    viewed = 0;
    before = piece;
  }
}

// Where a pattern puts its words, for a table of M slots.
enum class Pattern {
  scattered,  // anywhere
  runs,       // a few runs of neighbouring slots, filled side by side
  clusters,   // near a few centres, with short free runs between them
  filling,    // every slot, in no order: the table fills up
};

std::vector<std::int32_t> slotsOf(Pattern pattern, std::int32_t M, int stores, std::mt19937& random) {
  std::vector<std::int32_t> slots;
  auto anywhere = [&] { return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(M)); };
  switch (pattern) {
    case Pattern::scattered:
      for (int i = 0; i < stores; ++i) slots.push_back(anywhere());
      break;
    case Pattern::runs: {
      std::vector<std::int32_t> starts(1 + random() % 10);
      for (std::int32_t& start : starts) start = anywhere();
      for (int i = 0; i < stores; ++i) {
        const std::size_t run = static_cast<std::size_t>(i) % starts.size();
        const std::int64_t along = i / static_cast<int>(starts.size());
        slots.push_back(static_cast<std::int32_t>((starts[run] + along) % M));
      }
      break;
    }
    case Pattern::clusters: {
      std::vector<std::int32_t> centres(1 + random() % 20);
      for (std::int32_t& centre : centres) centre = anywhere();
      for (int i = 0; i < stores; ++i) {
        const std::int64_t spread = 1 + random() % 64;
        slots.push_back(static_cast<std::int32_t>(
            (centres[random() % centres.size()] + random() % spread + std::int64_t{M}) % M));
      }
      break;
    }
    case Pattern::filling:
      for (std::int32_t slot = 0; slot < M && static_cast<int>(slots.size()) < stores; ++slot) slots.push_back(slot);
      std::shuffle(slots.begin(), slots.end(), random);
      break;
  }
  // Now and then the first and the last slot.
  for (std::size_t i = 0; i < slots.size(); i += 97) slots[i] = 0;
  for (std::size_t i = 50; i < slots.size(); i += 89) slots[i] = M - 1;
  return slots;
}

// Stores words of letters, one in 16 of them longer than longWord, at the
// pattern's slots, some of them again, against the model; after every
// store, so after every cut and join, checks the invariants and compares the
// stored slot and its neighbours, and every checkEvery stores the whole
// listing, the bounds it keeps and (for tables up to a million slots) every
// slot.
void checkAgainstModel(Pattern pattern, std::int32_t M, const BlockLimits& limits, int stores,
                              std::size_t longWord, int checkEvery) {
  std::mt19937 random(20261221u + static_cast<unsigned>(M) + 7u * static_cast<unsigned>(pattern));
  KeyTable keys;
  EXPECT_TRUE(keys.create(M, limits));
  Model model;
  const std::vector<std::int32_t> slots = slotsOf(pattern, M, stores, random);
  for (std::size_t store = 0; store < slots.size(); ++store) {
    const std::int32_t slot = slots[store];
    std::string word = model.count(slot) ? model[slot] : "";
    if (word.empty()) {
      const std::size_t length = random() % 16 == 0 ? longWord + random() % longWord : 1 + random() % 12;
      word = std::string(length, static_cast<char>('a' + random() % 26));
      word[0] = static_cast<char>('A' + store % 26);
    }
    keys.store(slot, word);
    model[slot] = word;
    ASSERT_EQ(keys.checkInvariants(), "") << "M " << M << " store " << store << " slot " << slot;
    const std::int64_t from = std::max<std::int64_t>(0, std::int64_t{slot} - 1);
    for (std::int64_t s = from; s <= std::min<std::int64_t>(M - 1, std::int64_t{slot} + 1); ++s) {
      const auto found = model.find(static_cast<std::int32_t>(s));
      ASSERT_EQ(keys.word(static_cast<std::int32_t>(s)), found == model.end() ? "" : found->second)
          << "M " << M << " store " << store << " slot " << s;
    }
    if (store % checkEvery == 0 || store + 1 == slots.size()) {
      ASSERT_TRUE(listsAsModel(keys, model, M)) << "M " << M << " store " << store;
      expectInvariants(keys, limits);
      expectFreeRunsWhereTheyBelong(keys, limits);
      if (::testing::Test::HasFailure()) return;
      if (M <= 1000000) {
        for (std::int32_t s = 0; s < M; ++s) {
          const auto found = model.find(s);
          ASSERT_EQ(keys.word(s), found == model.end() ? "" : found->second)
              << "M " << M << " store " << store << " slot " << s;
        }
      }
    }
  }
}

constexpr Pattern kPatterns[] = {Pattern::scattered, Pattern::runs, Pattern::clusters, Pattern::filling};

TEST(KeyTableTest, AgreesWithTheModelUnderTinyLimits) {
  // Blocks of at most 16 to 64 bytes, short runs of 1 to 4 slots and
  // separators of 2 to 30 bytes, so that a few thousand slots cut and join
  // blocks again and again and free stretches take many pieces. The long
  // words are longer than a block may be.
  for (const BlockLimits& tiny : {BlockLimits{16, 1, 2}, BlockLimits{24, 2, 6}, BlockLimits{64, 4, 30}}) {
    for (Pattern pattern : kPatterns) {
      for (std::int32_t M : {1, 2, 7, 64, 97, 500}) {
        checkAgainstModel(pattern, M, tiny, 3 * M + 20, 40, 1);
      }
      checkAgainstModel(pattern, 5000, tiny, 2500, 100, 7);
      // Past the 32768 slots whose line the built-in separators spell out:
      // there the short runs hold, and blocks end where the next begins.
      checkAgainstModel(pattern, 40000, tiny, 1500, 100, 101);
    }
  }
}

TEST(KeyTableTest, AgreesWithTheModelUnderTheProgramsLimits) {
  // Words long enough that blocks of 64 KiB fill, cut and join; tables
  // small and large, up to the largest, whose free stretches pass the 1 MiB
  // of separators.
  for (Pattern pattern : kPatterns) {
    checkAgainstModel(pattern, 3000, BlockLimits{}, 6000, 20000, 500);
    checkAgainstModel(pattern, 3000000, BlockLimits{}, 3000, 70000, 1000);
  }
  for (Pattern pattern : {Pattern::scattered, Pattern::runs, Pattern::clusters}) {
    checkAgainstModel(pattern, 2147483647, BlockLimits{}, 2000, 70000, 999);
  }
}

TEST(KeyTableTest, ScatteredWordsAreBlocksOfTheirOwn) {
  // Words far apart: one block each, whatever the size; none is spelled out
  // with the free slots around it.
  for (std::int32_t M : {20000000, 2147483647}) {
    KeyTable keys;
    ASSERT_TRUE(keys.create(M));
    std::uint64_t spelled = 0;
    for (std::int64_t i = 0; i < 1000; ++i) {
      const std::string word = "w" + std::to_string(i);
      keys.store(static_cast<std::int32_t>(i * (M / 1000) + 3), word);
      spelled += word.size() + 2;
    }
    EXPECT_EQ(keys.blocks(), 1000u) << M;
    std::uint64_t spelledPieces = 0;
    for (std::string_view piece : keys.listing()) spelledPieces += piece[0] == ',' ? 0 : piece.size();
    EXPECT_EQ(spelledPieces, spelled) << M;
  }
}

TEST(KeyTableTest, WordsAFewSlotsApartMakeWholeBlocks) {
  // Words some tens of slots apart in a wide table: the line is spelled out
  // in blocks that each hold their share of the bytes, free slots and all,
  // so the listing is about as many pieces as its bytes fill blocks, not
  // one or two a word. Slots spread evenly, none more than 200 from the
  // next, so no free run is long enough to be a view; the free slots before
  // the first word and after the last are.
  struct Case {
    std::int32_t M;
    std::int64_t words, step;
  };
  for (const Case& c : {Case{100000, 2000, 7919}, Case{200003, 10000, 7919}}) {
    KeyTable keys;
    ASSERT_TRUE(keys.create(c.M));
    Model model;
    for (std::int64_t i = 0; i < c.words; ++i) {
      const auto slot = static_cast<std::int32_t>(i * c.step % c.M);
      const std::string word = "w" + std::to_string(i * 37 % 1000);
      keys.store(slot, word);
      model[slot] = word;
    }
    ASSERT_TRUE(listsAsModel(keys, model, c.M));
    expectInvariants(keys, BlockLimits{});
    const std::uint64_t blockBytes = BlockLimits{}.blockBytes;
    EXPECT_LE(keys.listing().size(), 2 * keys.length() / blockBytes + 3) << c.M;
    EXPECT_LE(keys.blocks(), 2 * keys.length() / blockBytes + 1) << c.M;
  }
}

TEST(KeyTableTest, ALongWordKeepsItsBufferAmongNeighbours) {
  // A word longer than a block, stored where its neighbours are a few slots
  // away, before it and after: it stays in the buffer it was read into, no
  // free slot is spelled after it, and the line lists as it must.
  const BlockLimits limits;
  KeyTable keys;
  ASSERT_TRUE(keys.create(100000, limits));
  Model model;
  keys.store(4990, "before");
  model[4990] = "before";
  const std::string longWord(limits.blockBytes + 10, 'x');
  ByteBuffer word;
  word.reserve(longWord.size() + 2);
  word.append(longWord);
  const char* const where = word.data();
  keys.store(5000, std::move(word));
  model[5000] = longWord;
  for (std::int32_t slot : {5003, 4999, 5001, 5200, 4000}) {
    keys.store(slot, "n" + std::to_string(slot));
    model[slot] = "n" + std::to_string(slot);
    EXPECT_EQ(keys.word(5000).data(), where) << slot;
    EXPECT_TRUE(listsAsModel(keys, model, 100000)) << slot;
    expectInvariants(keys, limits);
    expectFreeRunsWhereTheyBelong(keys, limits);
  }
  // The long word's piece is its own buffer, its word and ", " only.
  std::size_t found = 0;
  for (std::string_view piece : keys.listing()) found += piece.data() == where && piece.size() == longWord.size() + 2;
  EXPECT_EQ(found, 1u);
}

// The first and the last bytes of the listing, across its pieces.
std::pair<std::string, std::string> endsOfListing(const KeyTable& keys, std::size_t bytes) {
  std::string head, tail;
  for (std::string_view piece : keys.listing()) {
    if (head.size() < bytes) head += piece.substr(0, bytes - head.size());
  }
  const std::vector<std::string_view>& pieces = keys.listing();
  for (auto piece = pieces.rbegin(); piece != pieces.rend() && tail.size() < bytes; ++piece) {
    const std::size_t take = std::min(bytes - tail.size(), piece->size());
    tail = std::string(piece->substr(piece->size() - take)) + tail;
  }
  return {head, tail};
}

TEST(KeyTableTest, LargestTableStartsFreeAndCostsLittle) {
  KeyTable keys;
  ASSERT_TRUE(keys.create(2147483647));
  EXPECT_EQ(keys.length(), std::uint64_t{4294967294});
  // Its 4 GiB of free slots view 4 MiB and a little of separators, in as
  // many pieces as one writev(2) takes with the output before them and the
  // line break after; the separators read ", " through and through, across
  // the copies of the built-in run that they are made of.
  EXPECT_EQ(keys.separatorsLength(), BlockLimits{}.separatorBytes);
  EXPECT_LE(keys.separatorsLength(), (std::size_t{4} << 20) + (16 << 10));
  EXPECT_EQ(keys.listing().size(), 1022u);
  EXPECT_EQ(keys.blocks(), 0u);
  const std::string_view separators = keys.listing().front();
  ASSERT_EQ(separators.size(), keys.separatorsLength());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < separators.size(); ++i) wrong += separators[i] != ", "[i % 2];
  EXPECT_EQ(wrong, 0u);
  keys.store(2147483646, "last");
  keys.store(0, "first");
  EXPECT_EQ(endsOfListing(keys, 9).first, "first, , ");
  EXPECT_EQ(endsOfListing(keys, 10).second, ", , last, ");
  EXPECT_EQ(keys.length(), std::uint64_t{4294967294} + 9);
  EXPECT_EQ(keys.listing().size(), 1024u);
  EXPECT_EQ(keys.word(2147483646), "last");
  EXPECT_EQ(keys.word(2147483645), "");
  EXPECT_EQ(keys.word(0), "first");
}

// AddressSanitizer keeps memory of its own and ends the process where an
// allocation fails, so the test below stands aside under it.
#if defined(__SANITIZE_ADDRESS__)
#define HASHPROBE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HASHPROBE_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef __linux__
TEST(KeyTableTest, ATableWhoseSeparatorsCannotBeHadIsNotMade) {
  // In a child whose address space is limited to what it has and 16 MiB
  // more, separators of 256 MiB cannot be had: create answers false and the
  // table is as it was; ordinary ones still fit.
#ifdef HASHPROBE_ADDRESS_SANITIZER
  GTEST_SKIP() << "a sanitizer's shadow does not fit a limit";
#endif
  auto tryUnderALimit = [] {
    KeyTable keys;
    if (!keys.create(10)) std::_Exit(3);
    keys.store(4, "kept");
    std::ifstream status("/proc/self/statm");
    std::uint64_t pages = 0;
    status >> pages;
    const auto limit = static_cast<rlim_t>(pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + (16 << 20));
    const rlimit lowered{limit, limit};
    if (setrlimit(RLIMIT_AS, &lowered) != 0) std::_Exit(4);
    BlockLimits huge;
    huge.separatorBytes = std::size_t{256} << 20;
    huge.freeLinePieces = 1;
    if (keys.create(2147483647, huge)) std::_Exit(5);
    if (keys.size() != 10 || keys.word(4) != "kept" || joined(keys) != ", , , , kept, , , , , , ") std::_Exit(6);
    if (!keys.create(2147483647) || keys.length() != 4294967294u) std::_Exit(7);
    std::_Exit(0);
  };
  EXPECT_EXIT(tryUnderALimit(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(KeyTableTest, StoringAnotherWordIntoATakenSlotIsRefused) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build";
#else
  KeyTable keys;
  ASSERT_TRUE(keys.create(3));
  keys.store(1, "cat");
  EXPECT_DEATH(keys.store(1, "dog"), "");
  EXPECT_DEATH(keys.store(2, ""), "");
#endif
}

}  // namespace
