// libFuzzer target: drives the key table directly, under limits the input
// chooses, against a model of plain strings by slot. The dialogue's fuzzer
// sees only small tables and short words; here blocks of a few bytes, short
// runs of a few slots and separators of a few bytes make every path of the
// table run on a few stores: cuts, joins refused for size or distance,
// blocks that end where the next begins and the runs they spell, stores
// into those runs, long words kept as they were read and the runs after
// them left unspelled, free stretches of many pieces, tables past the 32768
// slots whose line the built-in separators spell out.
//
// After every store: the table's own invariants, the word at the slot and
// its neighbours; after every eighth and the last, the whole listing
// against the model's line, piece by piece, without building it.
//
// Input: 8 bytes of limits and size, then stores of 3 bytes and more each:
//   byte 0: block bytes, 2 + b   byte 1: short run, 1 + b % 64
//   bytes 4-7: the size, little-endian, as 1 + v % (2^31 - 1), or v % 200 + 1
//   when byte 4 is even; in a table of at most 200 slots then
//   byte 2: separator bytes, 2 + 2 * (b % 32)   byte 3: free line pieces, 1 + b % 8
//   a store: a step from the last slot (a signed byte, times 1, or times M /
//   256 when the next byte is odd), a length byte (1 + b % 16, or 16 + b * 4
//   when it is odd: past a block), and a letter.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "byte_buffer.h"
#include "key_table.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "key table check failed: %s\n", what.c_str());
  std::abort();
}

using Model = std::map<std::int32_t, std::string>;

// Whether bytes are ", " over and over, looked at whole when short and at
// both ends when long: the free pieces of a large table view gigabytes.
bool separatorsOnly(std::string_view bytes) {
  constexpr std::size_t kEnds = 16;
  auto alternate = [](std::string_view part, std::size_t from) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (part[i] != ", "[(from + i) % 2]) return false;
    }
    return true;
  };
  if (bytes.size() <= 2 * kEnds) return alternate(bytes, 0);
  return alternate(bytes.substr(0, kEnds), 0) && alternate(bytes.substr(bytes.size() - kEnds), bytes.size() - kEnds);
}

// The listing's pieces against the line the model lists, each slot's word
// then ", ", as segments: the free runs between stored words (as a count of
// bytes) and each word with its ", ".
void checkListing(const KeyTable& keys, const Model& model) {
  auto segment = model.begin();
  std::int64_t slot = 0;        // the first slot not yet matched
  std::uint64_t freeLeft = 0;   // bytes of the free run at hand still to match
  std::string word;             // what is left of a stored word and its ", "
  auto nextSegment = [&] {
    if (segment != model.end() && segment->first == slot) {
      word = segment->second + ", ";
      ++segment;
      ++slot;
    } else {
      const std::int64_t next = segment == model.end() ? keys.size() : segment->first;
      freeLeft = 2 * static_cast<std::uint64_t>(next - slot);
      slot = next;
    }
  };
  std::uint64_t total = 0;
  for (std::string_view piece : keys.listing()) {
    total += piece.size();
    while (!piece.empty()) {
      if (freeLeft == 0 && word.empty()) {
        if (slot >= keys.size()) fail("the listing is longer than the table");
        nextSegment();
      }
      if (freeLeft != 0) {
        const auto take = static_cast<std::size_t>(freeLeft < piece.size() ? freeLeft : piece.size());
        if (take % 2 != 0 || !separatorsOnly(piece.substr(0, take))) fail("a free run is not \", \" throughout");
        freeLeft -= take;
        piece.remove_prefix(take);
      } else {
        const std::size_t take = word.size() < piece.size() ? word.size() : piece.size();
        if (piece.substr(0, take) != std::string_view(word).substr(0, take)) {
          fail("the listing differs before slot " + std::to_string(slot));
        }
        word.erase(0, take);
        piece.remove_prefix(take);
      }
    }
  }
  if (freeLeft != 0 || !word.empty() || slot != keys.size() || segment != model.end()) {
    fail("the listing stops before slot " + std::to_string(slot));
  }
  if (total != keys.length()) fail("length() is not the listing's length");
}

void checkSlot(const KeyTable& keys, const Model& model, std::int64_t slot) {
  if (slot < 0 || slot >= keys.size()) return;
  const auto found = model.find(static_cast<std::int32_t>(slot));
  const std::string_view want = found == model.end() ? std::string_view() : std::string_view(found->second);
  if (keys.word(static_cast<std::int32_t>(slot)) != want) fail("the word at slot " + std::to_string(slot));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  BlockLimits limits;
  limits.blockBytes = 2 + data[0];
  limits.shortRun = 1 + data[1] % 64;
  const std::uint32_t v = data[4] | std::uint32_t{data[5]} << 8 | std::uint32_t{data[6]} << 16 |
                          std::uint32_t{data[7]} << 24;
  const auto M = static_cast<std::int32_t>(data[4] % 2 == 0 ? v % 200 + 1 : 1 + v % 2147483647u);
  // Separators of a few bytes make a small table's free stretches many
  // pieces; a large one keeps the program's, or its line would be millions.
  if (M <= 200) {
    limits.separatorBytes = 2 + 2 * (data[2] % 32);
    limits.freeLinePieces = 1 + data[3] % 8;
  }
  KeyTable keys;
  if (!keys.create(M, limits)) return 0;
  Model model;
  std::int64_t slot = 0;
  int stores = 0;
  for (std::size_t at = 8; at + 3 <= size; at += 3) {
    const auto step = static_cast<std::int8_t>(data[at]);
    const std::uint8_t length = data[at + 1];
    const std::int64_t scale = length % 2 == 1 && M >= 256 ? M / 256 : 1;
    slot = ((slot + step * scale) % M + M) % M;
    const auto found = model.find(static_cast<std::int32_t>(slot));
    std::string word;
    if (found != model.end()) {
      word = found->second;  // stored again: nothing may change
    } else {
      const std::size_t bytes = length % 2 == 1 ? 16 + std::size_t{length} * 4 : 1 + length % 16;
      word.assign(bytes, static_cast<char>('a' + data[at + 2] % 26));
      word[0] = static_cast<char>('A' + at % 26);
    }
    // Both ways in: the word's own buffer, which the table may take, or a view.
    if (data[at + 2] % 2 == 0) {
      ByteBuffer owned(word);
      keys.store(static_cast<std::int32_t>(slot), std::move(owned));
    } else {
      keys.store(static_cast<std::int32_t>(slot), word);
    }
    model[static_cast<std::int32_t>(slot)] = word;
    if (const std::string broken = keys.checkInvariants(); !broken.empty()) fail("invariant " + broken);
    for (std::int64_t s = slot - 1; s <= slot + 1; ++s) checkSlot(keys, model, s);
    // A wrong block stays wrong, so the whole listing need not be read after
    // every store; the largest table's is a thousand pieces.
    if (++stores % 8 == 0) checkListing(keys, model);
  }
  checkListing(keys, model);
  return 0;
}
