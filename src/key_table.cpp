#include "key_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::string_view kSeparator = ", ";

// Fenwick tree walks; tree[i] covers the slots (i - lowbit(i), i], 1-based.
std::int64_t lowBit(std::int64_t i) { return i & -i; }

// Total length of the words in the slots before slot.
std::uint64_t lengthBefore(const std::uint64_t* tree, std::int64_t slot) {
  std::uint64_t sum = 0;
  for (std::int64_t i = slot; i > 0; i -= lowBit(i)) sum += tree[i];
  return sum;
}

// Length of the word in slot alone: its node less the nodes it covers.
std::uint64_t lengthAt(const std::uint64_t* tree, std::int64_t slot) {
  const std::int64_t node = slot + 1;
  std::uint64_t length = tree[node];
  for (std::int64_t i = node - 1; i > node - lowBit(node); i -= lowBit(i)) length -= tree[i];
  return length;
}

void addLength(std::uint64_t* tree, std::int64_t size, std::int64_t slot, std::uint64_t length) {
  for (std::int64_t i = slot + 1; i <= size; i += lowBit(i)) tree[i] += length;
}

std::size_t listingOffset(const KeyTable& keys, std::int32_t slot) {
  return kSeparator.size() * static_cast<std::size_t>(slot) +
         static_cast<std::size_t>(lengthBefore(keys.lengthTree.get(), slot));
}

}  // namespace

bool createKeyTable(KeyTable& keys, std::int32_t M) {
  const auto slots = static_cast<std::size_t>(M);
  KeyTable table;
  table.size = M;
  table.lengthTree.reset(static_cast<std::uint64_t*>(std::calloc(slots + 1, sizeof(std::uint64_t))));
  if (!table.lengthTree) return false;
  try {
    const std::size_t length = kSeparator.size() * slots;
    // Room for the words to come, so that the first stores into a large
    // table need not move its whole line; pages not yet written cost nothing.
    table.listing.reserve(length + length / 4 + 4096);
    table.listing.resize(length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Lay down one separator, then double the filled part until the line is full.
  char* const line = table.listing.data();
  std::memcpy(line, kSeparator.data(), kSeparator.size());
  for (std::size_t filled = kSeparator.size(); filled < table.listing.size(); filled *= 2) {
    std::memcpy(line + filled, line, std::min(filled, table.listing.size() - filled));
  }
  keys = std::move(table);
  return true;
}

std::string_view slotWord(const KeyTable& keys, std::int32_t slot) {
  const std::uint64_t length = lengthAt(keys.lengthTree.get(), slot);
  if (length == 0) return {};
  return std::string_view(keys.listing).substr(listingOffset(keys, slot), length);
}

void storeWord(KeyTable& keys, std::int32_t slot, std::string_view word) {
  if (lengthAt(keys.lengthTree.get(), slot) != 0) return;  // it holds word already
  keys.listing.insert(listingOffset(keys, slot), word);
  addLength(keys.lengthTree.get(), keys.size, slot, word.size());
}
