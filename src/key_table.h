// The key table: M slots, each free or holding one key word.
//
// The table is kept as the very line that lists it, "w0, w1, ..., w(M-1), "
// (a free slot's word is empty), cut into blocks: each block is a run of whole
// slots and the bytes of the line that list them, so the listing printed after
// every store goes out as the blocks' bytes, one piece each, never rebuilt.
//
// Invariant: the blocks cover slots 0..M-1 in order, without gap or overlap;
// a block's bytes are its slots' words each followed by ", ". A block with no
// word (a free block) is not spelled out: it views the first bytes of one
// read-only run of ", " that all free blocks share (built into the program,
// or owned by the table once its blocks outgrow that), so free slots cost no
// memory and a table of any size starts at once. A spelled block keeps a
// small index of its words sorted by slot (slot, offset in the block, length).
// An empty word cannot be stored: length 0 is what marks a slot free.
//
// Costs: finding a slot's word is a binary search over the blocks' first
// slots, then one in that block's index: O(log M). A store is that search
// plus moving the bytes and index entries of its one block; a word stored
// into a long free block spells out only 1 KiB around it, so memory grows
// with the words stored, not with M.
//
// Limits: a block holds at most the larger of 64 KiB and the line's length /
// 200, and at most the larger of 256 words and the table's words / 200, unless
// it is one slot. A store that takes a block past a limit splits it in two
// halves or, when a half would still be past one (a long word), in three: the
// slots before the stored one, that slot, the slots after. So a store adds at
// most 2 blocks. When a store leaves more than 1000 blocks, neighbours are
// merged from the left while their sums stay within both limits. Then any two
// neighbours together pass one of them, so of the pairs (1st, 2nd), (3rd,
// 4th), ... fewer than 200 pass the byte limit and fewer than 200 the word
// limit: at most 801 blocks, and at least 100 stores before the next merge.
// A merge copies at most the line, which each of those stores writes anyway.
// So the listing is never more than 1000 pieces, and any line one writev(2)
// may carry goes out in one call with the output pending before it and its
// line break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the listing is cut; the defaults are the program's, tests shrink them.
struct BlockLimits {
  std::size_t leastLimit = 64 * 1024;  // a block's limit is at least this many bytes,
  std::size_t leastWords = 256;        // and this many words,
  std::size_t share = 200;             // and at least the line's length and its words / this
  std::size_t window = 1024;           // bytes spelled out around a word stored into a free block
  std::size_t maxBlocks = 1000;        // more after a store, and neighbours are merged
};

class KeyTable {
 public:
  // Makes this a table of M >= 1 free slots; false if the memory for its
  // bookkeeping cannot be had, leaving it as it was.
  // REQUIRES: limits.maxBlocks > 4 * limits.share + 1, window >= 2,
  // leastWords >= 1.
  bool create(std::int32_t M, const BlockLimits& limits = BlockLimits{});

  std::int32_t size() const { return size_; }

  // The word in slot, or the empty string for a free slot. The view lasts
  // until the next store.
  // REQUIRES: 0 <= slot < size().
  std::string_view word(std::int32_t slot) const;

  // Stores word in slot; nothing changes if it holds that word already.
  // REQUIRES: word is not empty (an empty word means free), slot is free or
  // holds word, 0 <= slot < size().
  void store(std::int32_t slot, std::string_view word);

  // The listing line without its line break, as pieces to write in order:
  // at most limits.maxBlocks of them. They last until the next store.
  const std::vector<std::string_view>& listing() const { return pieces_; }

  // The listing's length in bytes.
  std::uint64_t length() const { return length_; }

  // How many times a block was split, and neighbours merged, so far: for
  // tests and benchmarks.
  std::int64_t splits() const { return splits_; }
  std::int64_t merges() const { return merges_; }

 private:
  struct Word {
    std::int64_t slot;
    std::size_t offset;  // in its block's bytes
    std::size_t length;
  };
  struct Block {
    Block(std::int64_t firstSlot, std::int64_t slots, std::size_t bytesInLine)
        : first(firstSlot), count(slots), length(bytesInLine) {}

    std::int64_t first;  // its first slot
    std::int64_t count;  // its number of slots
    std::size_t length;  // its bytes in the line
    bool spelled = false;  // false: free, its bytes are the shared separators'
    std::string bytes;  // when spelled
    std::vector<Word> words;  // when spelled: by slot
    std::vector<std::int32_t> slots;  // words' slots, packed for the search
  };

  std::size_t limit() const;
  std::size_t wordLimit() const;
  std::size_t blockAt(std::int64_t slot) const;
  static std::size_t wordsBefore(const std::vector<std::int32_t>& slots, std::int64_t slot);
  // Where slot starts in block's bytes, given how many of its words lie before slot.
  static std::size_t startOf(const Block& block, std::size_t wordsBeforeSlot, std::int64_t slot);
  static void indexSlots(Block& block);
  std::size_t carveWindow(std::size_t at, std::int64_t slot, std::size_t wordLength);
  void spellOut(Block& block) const;
  void split(std::size_t at, std::int64_t slot);
  void coalesce();
  void growSeparators(std::size_t length);
  void makePieces();

  std::int32_t size_ = 0;
  BlockLimits limits_;
  std::uint64_t length_ = 0;
  std::size_t words_ = 0;
  std::int64_t splits_ = 0;
  std::int64_t merges_ = 0;
  // ", , , ...": the bytes of every free block, built in or ownSeparators_.
  const char* separators_ = nullptr;
  std::size_t separatorsLength_ = 0;
  std::vector<char> ownSeparators_;
  std::vector<Block> blocks_;
  std::vector<std::string_view> pieces_;
  // The slot looked up last and its word, until the next store: a probe
  // walk looks at its home slot three times before it moves on.
  mutable std::int64_t lastSlot_ = -1;
  mutable std::string_view lastWord_;
};

// Makes keys a table of M >= 1 free slots; false if the memory for it cannot
// be had, leaving keys as it was.
bool createKeyTable(KeyTable& keys, std::int32_t M);

// The word in slot, or the empty string for a free slot. The view lasts
// until the next store.
inline std::string_view slotWord(const KeyTable& keys, std::int32_t slot) { return keys.word(slot); }

// Stores word in slot.
// REQUIRES: word is not empty; slot is free or holds word already.
inline void storeWord(KeyTable& keys, std::int32_t slot, std::string_view word) { keys.store(slot, word); }
