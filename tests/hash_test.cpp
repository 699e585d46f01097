#include "hash.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(MyHashTest, ReducesAsUnsigned) {
  // 0xE4D3CDCD read as signed would be negative; the slot never is.
  EXPECT_EQ(myHash("elephant", 2147483647), static_cast<std::int32_t>(0xE4D3CDCDu % 2147483647u));
  EXPECT_EQ(myHash("\xE9", 2147483647), static_cast<std::int32_t>(0xFFFFFFE9u % 2147483647u));
  for (const char* word : {"", "a", "elephant", "\xE9", "zzzzzzzzzzzzzz"}) {
    EXPECT_EQ(myHash(word, 1), 0) << word;
  }
}

}  // namespace
