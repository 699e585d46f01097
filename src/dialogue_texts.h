// The dialogue's fixed texts, byte for byte, in the order it writes them, and
// the two numbers of its rules. The program writes these; hashprobe-view reads
// a transcript against them and its page writes its lines from them; the
// fuzzers check against them. tests/dialogue_model.py and tests/cases/*.out
// state them again on their own, so that a slip here fails the tests.
#pragma once

#include <array>
#include <string_view>

// An insertion that meets this many collisions ends the session.
constexpr int kCollisionLimit = 1000;
// The probe offset for the c-th collision is kProbeStep * c mod M.
constexpr int kProbeStep = 5;
// The bytes that separate sizes and key words in the input, as formatted
// stream extraction has them; every other byte is part of a word.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// kWhiteSpace as a table, for the loops that look at every byte of the input.
inline constexpr std::array<bool, 256> kIsWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (const char c : kWhiteSpace) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// True when c is one of kWhiteSpace.
constexpr bool isWhiteSpace(char c) { return kIsWhiteSpace[static_cast<unsigned char>(c)]; }

namespace texts {

// Start-up and the size dialogue.
constexpr std::string_view kBanner = "Hash Table - Random Probing (Drovix Start)\n";
constexpr std::string_view kSizePrompt = "Enter an INTEGER SIZE for your hash table (ex M=10): ";
constexpr std::string_view kRange = "Your hash function will create values from zero to ";  // M - 1, "\n"
constexpr std::string_view kBadSize = "The table size must be a whole number from 1 to 2147483647.\n";
constexpr std::string_view kNoMemory = "Not enough memory for a table of size ";  // M, kNoMemoryEnd
constexpr std::string_view kNoMemoryEnd = ".\n";
// After the size prompt when the input ends before any size.
constexpr std::string_view kNoSize = "\nNo table size given.\n";

// One step: the prompt, the hash, and the store or the walk.
constexpr std::string_view kKeyPrompt = "\nEnter a key word to insert: ";
// After the key prompt when the input ends there.
constexpr std::string_view kInputEnded = "\n";
constexpr std::string_view kHashed = "Your key word hashed to ";  // the home slot, "\n"
constexpr std::string_view kStoring = "storing ";                 // the word, kAtLocation
constexpr std::string_view kAtLocation = " at location ";         // the slot, "\n"
constexpr std::string_view kCollision = "COLLISION - ";           // the word, kCollidesWith
constexpr std::string_view kCollidesWith = " collides with ";     // the word at home, "\n"
constexpr std::string_view kStartProbing = ".... start probing \n";
constexpr std::string_view kProbe = "*** LINEAR probing after collision ";  // the count, kProbeEnd
constexpr std::string_view kProbeEnd = "...\n";
constexpr std::string_view kLocation = "Possible probe location = ";  // the slot, "\n"
constexpr std::string_view kSucceeded = "Probe Succeeded: storing ";  // the word, kAtLocation
constexpr std::string_view kAbort = "\n*** Abort infinite loop in hash table after 1000 collisions.  \nKey ";
constexpr std::string_view kAbortEnd = " not saved ***\n";  // after the word

// The report after every store: the listing, then the load factor.
constexpr std::string_view kSeparator = ", ";  // after every slot's word, free or not
constexpr std::string_view kLoadFactor = "Table load factor = ";  // the figure, "\n"

// Whether text holds n in decimal: the abort line names the collision limit.
constexpr bool namesNumber(std::string_view text, int n) {
  char digits[10] = {};
  std::size_t length = 0;
  for (int left = n; left > 0; left /= 10) ++length;
  for (std::size_t i = length; i > 0; --i, n /= 10) digits[i - 1] = static_cast<char>('0' + n % 10);
  return text.find(std::string_view(digits, length)) != std::string_view::npos;
}
static_assert(namesNumber(kAbort, kCollisionLimit), "the abort line names the collision limit");

}  // namespace texts
