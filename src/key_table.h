// The key table: M slots, each free or holding one key word.
//
// The table is kept as the very line that lists it, each slot's word followed
// by ", ", so the listing printed after every store is never rebuilt from the
// slots: storing a word inserts its bytes in place. A Fenwick tree over the
// slots' word lengths finds where a slot's word lies in that line. A table
// costs about 10 bytes a slot of address space, of which only the listing's
// 2 are touched up front.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

struct KeyTable {
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };

  std::int32_t size = 0;
  // "w0, w1, ..., w(M-1), ": the listing line without its line break.
  std::string listing;
  // Fenwick tree over the slots' word lengths, 1-based, size + 1 entries.
  // Zeroed lazily by the kernel, so a large table starts at once.
  std::unique_ptr<std::uint64_t[], FreeDeleter> lengthTree;
};

// Makes keys a table of M >= 1 free slots; false if the memory for it cannot
// be had, leaving keys as it was.
bool createKeyTable(KeyTable& keys, std::int32_t M);

// The word in slot, or the empty string for a free slot. The view lasts
// until the next store.
std::string_view slotWord(const KeyTable& keys, std::int32_t slot);

// Stores word in slot, which must be free or hold that word already.
void storeWord(KeyTable& keys, std::int32_t slot, std::string_view word);
