#include "hash.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct WorkedValue {
  std::string word;
  std::uint32_t fold;
  std::int32_t slotOf10;
  std::int32_t slotOf7;
};

// Worked by hand from the byte-by-byte rule: each byte sign-widened, then
// shifted by 8 * (position mod 4).
const WorkedValue kWorkedValues[] = {
    {"", 0, 0, 0},
    {"a", 97, 7, 6},
    {"abc", 0x00636261, 9, 1},
    {"cat", 0x00746163, 7, 5},
    {"act", 0x00746361, 7, 4},
    {"tac", 0x00636174, 2, 2},
    {"elephant", 0xE4D3CDCD, 9, 2},
    {"\xE9", 0xFFFFFFE9, 3, 2},
    {"ab\xE9", 0xFFE96261, 3, 6},
    // 0x80 at position 3 is 0xFFFFFF80 << 24 = 0x80000000: its widened bits fall off.
    {std::string("\0\0\0\x80", 4), 0x80000000, 8, 2},
    // Five bytes: the fifth folds back onto position 0.
    {"abcde", 0x646362C6, 0, 6},
    // A NUL byte counts as zero and still takes its position.
    {std::string("a\0b", 3), 0x00620061, 5, 6},
    // 0xFFFFFFFF + 0xFFFFFF00 + 0xFFFF0000 + 0xFF000000, modulo 2^32.
    {"\xFF\xFF\xFF\xFF", 0xFEFEFEFF, 7, 3},
};

TEST(FoldTest, WorkedValues) {
  for (const WorkedValue& v : kWorkedValues) {
    EXPECT_EQ(fold(v.word), v.fold) << "word of " << v.word.size() << " bytes: " << v.word;
    EXPECT_EQ(myHash(v.word, 10), v.slotOf10) << v.word;
    EXPECT_EQ(myHash(v.word, 7), v.slotOf7) << v.word;
  }
}

TEST(FoldTest, BytesFourPlacesApartTradeWithoutChange) {
  EXPECT_EQ(fold("abcdefgh"), fold("efghabcd"));
  EXPECT_EQ(fold("ab\xE9" "d\x80" "fgh"), fold("\x80" "fghab\xE9" "d"));
}

TEST(FoldTest, LongWordAgreesWithTheByteRule) {
  // Every byte value, several times over, past any four-at-a-time path.
  std::string word;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) word += static_cast<char>(b);
  }
  word += "xyz";
  std::uint32_t expected = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const int value = static_cast<unsigned char>(word[i]) < 0x80 ? static_cast<unsigned char>(word[i])
                                                                 : static_cast<unsigned char>(word[i]) - 256;
    expected += static_cast<std::uint32_t>(value) << (8 * (i % 4));
  }
  EXPECT_EQ(fold(word), expected);
}

// The rule of hash.h byte by byte: each byte as a signed 8-bit value,
// shifted left by 8 * (its position mod 4), summed modulo 2^32.
std::uint32_t foldByTheRule(std::string_view word) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const int byte = static_cast<unsigned char>(word[i]);
    sum += static_cast<std::uint32_t>(byte < 0x80 ? byte : byte - 256) << (8 * (i % 4));
  }
  return sum;
}

TEST(FoldTest, AgreesWithTheByteRuleAtEveryLengthAndStart) {
  // Words of 0 to 64 bytes, from every start in a stretch of 16 bytes, so
  // that any path taking several bytes at once meets every alignment and
  // every leftover; in bytes low and high, alone and mixed.
  struct Fill {
    const char* name;
    char (*byte)(std::size_t i);
  };
  const Fill fills[] = {
      {"letters", [](std::size_t i) { return static_cast<char>('a' + i % 26); }},
      {"all 0x80", [](std::size_t) { return static_cast<char>(0x80); }},
      {"all 0xFF", [](std::size_t) { return static_cast<char>(0xFF); }},
      {"all 0x7F", [](std::size_t) { return static_cast<char>(0x7F); }},
      {"0x7F and 0x80 in turn", [](std::size_t i) { return static_cast<char>(i % 2 ? 0x80 : 0x7F); }},
      {"every byte value",
       [](std::size_t i) { return static_cast<char>((i * 167 + 13) % 256); }},
      {"one high byte in seven", [](std::size_t i) { return static_cast<char>(i % 7 == 3 ? 0xC3 : 'q'); }},
  };
  for (const Fill& fill : fills) {
    std::string stretch(16 + 64, '\0');
    for (std::size_t i = 0; i < stretch.size(); ++i) stretch[i] = fill.byte(i);
    for (std::size_t start = 0; start < 16; ++start) {
      for (std::size_t length = 0; length <= 64; ++length) {
        const std::string_view word(stretch.data() + start, length);
        ASSERT_EQ(fold(word), foldByTheRule(word)) << fill.name << ", from " << start << ", " << length << " bytes";
      }
    }
  }
}

TEST(FoldTest, AMegabyteFromAnOddStartAgreesWithTheByteRule) {
  std::string bytes(std::size_t{1} << 20, '\0');
  std::uint32_t state = 2027;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 24);
  }
  for (const std::size_t start : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
    const std::string_view word = std::string_view(bytes).substr(start, bytes.size() - 2 * start - 1);
    EXPECT_EQ(fold(word), foldByTheRule(word)) << "from " << start;
  }
}

TEST(MyHashTest, ReducesAsUnsigned) {
  // 0xE4D3CDCD read as signed would be negative; the slot never is.
  EXPECT_EQ(myHash("elephant", 2147483647), static_cast<std::int32_t>(0xE4D3CDCDu % 2147483647u));
  EXPECT_EQ(myHash("\xE9", 2147483647), static_cast<std::int32_t>(0xFFFFFFE9u % 2147483647u));
  for (const char* word : {"", "a", "elephant", "\xE9", "zzzzzzzzzzzzzz"}) {
    EXPECT_EQ(myHash(word, 1), 0) << word;
  }
}

}  // namespace
