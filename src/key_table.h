// The key table: M slots, each free or holding one key word.
//
// The table is kept as the line that lists it, "w0, w1, ..., w(M-1), " (a
// free slot's word is empty), less its long free stretches: what is kept is
// a row of blocks, each a stretch of the line spelled out, from one stored
// word through the free slots that follow its last word up to the next
// block, as "wa, , wb, ..., wz, , , ". A short run of free slots costs its
// few bytes inside a block; only the long ones, and those before the first
// block, after the last and after a word too long for a block, lie between
// blocks, and these are not spelled out: the listing views them in one
// read-only run of ", " that they all share. So the listing printed after
// every store is about as many pieces as its bytes fill blocks, goes out as
// the blocks' own bytes and views of the separators, never rebuilt, and a
// long free stretch costs nothing.
//
// Invariants, with how each holds. checkInvariants() tests every one of them;
// builds with assertions on test them after every store, in O(blocks) and the
// words of the blocks it touched.
//  1. The blocks are in slot order and do not overlap; each spells the slots
//     from its first, which holds a word, up to its end, and every stored
//     word is in one. Beside each block the row keeps its first slot and its
//     end (so that the search over blocks reads one array, and a free slot
//     outside every block is known without reading one); its words' slots
//     are in its index. A store into a free slot outside every block makes
//     a block of its word alone; a store inside a block puts its word there,
//     or (4) cuts the block around the slot into the part before it, which
//     then ends at the slot, and the part after it, and stores as between
//     blocks. A join sets the first and end from the two it joins.
//  2. A run of free slots inside a block, after any of its words, is
//     shorter than shortRun(): limits.shortRun, except in a table whose free
//     line is at most the 64 KiB of separators built into the program (up to
//     32768 slots), where runs of any length may be spelled out, 64 KiB in
//     all, so that its line is a few pieces. A store inside a block only
//     shortens a run; a block is joined or reaches the next only across a
//     run that short (3); a cut leaves the runs around the slot in the part
//     before it and the block of the word.
//  3. A block ends just past its last word, unless its words take at most
//     limits.blockBytes (4) and the next block begins fewer than shortRun()
//     slots after its last word: then it ends where that block begins, the
//     free slots between spelled out as its own. A store outside every block
//     sets the end of the block before it and of the block it makes by this
//     rule; a store inside a block and a cut keep the ends that it gives,
//     and a join takes the end of its right block. So no free run between
//     two blocks is shorter than shortRun() unless it follows a long word.
//  4. A block's words, its bytes through its last word's ", ", are at most
//     limits.blockBytes unless it is one word: blocks are joined only when
//     the sum is within that, and a store that would take a block past it
//     cuts the block instead. A word longer than that is a block of its own
//     and is never joined; the run after it, however short, is not spelled.
//  5. Two blocks that touch (the first ends where the second begins) hold
//     more than limits.blockBytes together: the first's bytes and the
//     second's words. After every store the blocks it made or cut and their
//     neighbours are joined from the left while a join keeps (4); a block's
//     words only ever shrink by a cut, and that pass follows every cut, and
//     a join leaves its neighbours' sums no smaller.
//  6. The shared separators are made with the table and never grown: enough
//     that its free line is about limits.freeLinePieces pieces, at least the
//     64 KiB built into the program and at most limits.separatorBytes (and
//     the line), an even number of bytes. A free stretch longer than them is
//     viewed as several pieces, none longer than the separators.
//  7. A block's bytes are its stretch of the line, spelled out: its index
//     (one entry a word: slot and offset) is in slot order, each word is
//     not empty and starts at its offset, and from there to the next word lie
//     ", " for its own slot and each free slot between; after the last word
//     come ", " for it and each free slot up to the block's end. So its size
//     is its words' lengths plus 2 * (end - first). A store inside a block
//     inserts the word at the offset its neighbours give and moves the later
//     offsets by its length; a cut and a join move a part's offsets by the
//     bytes before it. An empty word cannot be stored: the absence of a word
//     is what marks a slot free.
//  8. length() is 2 * M plus the stored words' lengths: the blocks' bytes and
//     2 bytes for every slot outside them. A fresh table is 2 * M; a store
//     that changes anything adds its word; ends, cuts and joins move bytes
//     only.
//  9. What is remembered between calls, the listing's pieces and the slot
//     looked up last with its word, is what the blocks give now: create()
//     and store(), the only calls that change them, forget both before they
//     change anything (cut and join are called only from store()), but for
//     a store inside a block that cuts nothing: the row is as it was, and
//     it sets that block's piece, the one piece it changes, whose place in
//     the pieces the block keeps. The views are into the blocks' buffers
//     and the separators, which neither a move of the table nor an insert
//     into the row moves: the row holds each block by pointer.
//
// Costs, with B = limits.blockBytes and R = shortRun(). Making a table
// allocates only its separators, and only past 33488896 slots (4 MiB for
// 2147483647: on Linux the built-in 64 KiB mapped side by side, elsewhere
// filled by doubling copies; see separator_run.h): O(1) time and memory
// otherwise. A stored word costs its bytes and ", ", at most 2 * (R - 1)
// bytes of spelled free slots after it, and 8 bytes of index; a block about
// 80 bytes besides its bytes, and a piece 16 more; a long free stretch costs
// no byte whatever its length. A word longer than B given in its own buffer
// is kept in that buffer: the table holds no copy of it. No step holds any
// block's bytes twice but the one it joins or cuts; the row and the pieces
// are vectors of those 16 bytes that grow by doubling. Finding a slot's word
// is a binary search over the row's first slots, then one in that block's
// index. A store edits one block and its neighbours, O(B + 2 * R + its
// word's length), and inserts or erases a few entries of the row, moving
// the pointers behind them but no block; the listing's pieces are made anew,
// O(pieces), when next asked for, which the row's insert never outweighs,
// since every block is a piece, unless the store only grew one block, whose
// piece it sets; beyond that, what the kernel does with each piece. Nothing depends on M but the free stretches that are longer than
// the separators, at most freeLinePieces pieces in all.
//
// Pieces: by (3), (4) and (5), in a chain of blocks that touch or follow a
// long word, each pair (1st, 2nd), (3rd, 4th), ... holds more than B bytes,
// so blocks <= (runs of R or more free slots between blocks) + 1 +
// 2 * (the line's bytes but those runs') / B, and the listing is at most
// 2 * blocks + 1 + (its length) / (the separators' length) pieces: for words
// about as close as R slots or closer, about 2 * (its length) / B at most;
// for W words scattered far apart, about 2W + 1. A line of more pieces than
// one writev(2) takes goes out in several calls, in order (see console.h); a
// fresh table's takes one, since limits.freeLinePieces and the two pieces
// around them are what one call takes (dialogue.cpp checks the two agree),
// unless the kernel writes less than 4 GiB at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_buffer.h"
#include "separator_run.h"

// How the listing is cut; the defaults are the program's, tests shrink them.
struct BlockLimits {
  // The most bytes of words a block of more than one word holds: a store
  // inside a block moves up to this many and its free slots after them, and
  // a listing of a full table is its line's length / this pieces or up to
  // twice as many.
  std::size_t blockBytes = 8 * 1024;
  // Free runs shorter than this many slots are spelled out inside a block;
  // longer ones are views of the separators. A piece costs every listing
  // written after it a slot in the listing and an iovec the kernel reads, so
  // a run is worth its bytes well beyond the 16 of a piece: up to 1 KiB after
  // a word, an eighth of a block, so that words some hundreds of slots apart
  // still make whole blocks, while words thousands of slots apart are blocks
  // of their own and cost no byte for the slots between.
  std::int32_t shortRun = 512;
  // The most bytes of shared separators, so the most one free piece views:
  // what makes the fresh line of the largest table, 2 * (2^31 - 1) bytes,
  // freeLinePieces pieces, 4 MiB and a little.
  std::size_t separatorBytes = 4202514;
  // Separators are made long enough that the line of a fresh table is at
  // most this many pieces, within separatorBytes: with the output before it
  // and its line break, as many as one writev(2) takes. They are built into
  // the program up to 64 KiB, so only tables of over 33488896 slots make
  // their own.
  std::uint64_t freeLinePieces = 1022;
};

class KeyTable {
 public:
  KeyTable() = default;

  // Makes this a table of M >= 1 free slots; false if the memory for its
  // bookkeeping cannot be had, leaving it as it was. That memory comes from
  // std::malloc, so that running short of it is an answer, not the end of
  // the program.
  // REQUIRES: 1 <= limits.shortRun <= 32768, limits.separatorBytes >= 2 and
  // even, 1 <= limits.blockBytes <= 2^31.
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
  // The same, taking word's own bytes for the block of a word longer than
  // limits.blockBytes, which is never joined nor given the free slots after
  // it: a long word is kept where it was read, not copied. word is left
  // empty when taken, else as it was.
  void store(std::int32_t slot, ByteBuffer&& word);

  // The listing line without its line break, as pieces to write in order,
  // made when first asked for after a store. They last until the next store.
  const std::vector<std::string_view>& listing() const;

  // The listing's length in bytes.
  std::uint64_t length() const { return length_; }

  // The blocks kept, and the bytes of the shared separators: for tests and
  // benchmarks.
  std::size_t blocks() const { return blocks_.size(); }
  // Runs of fewer free slots than this are spelled out inside a block:
  // limits.shortRun, or any run in a table whose line is at most the
  // built-in separators.
  std::int32_t shortRun() const { return shortRun_; }
  std::size_t separatorsLength() const { return separatorsLength_; }

  // The first of the invariants above that does not hold, as its number and
  // what is wrong; empty when they all hold. O(blocks + stored words).
  std::string checkInvariants() const;

 private:
  struct Word {
    std::int32_t slot;
    std::uint32_t offset;  // in its block's bytes: (2) and (4) keep it under 2^32
  };
  struct Block {
    ByteBuffer bytes;         // the line from its first word up to its end
    std::vector<Word> words;  // by slot
    // Its place in the listing's pieces, good while they are made: set by
    // makePieces(), a const call that reaches the block through its pointer.
    std::size_t piece = 0;
  };
  // A block where the row keeps it: its stretch beside the pointer, so that
  // the search over blocks reads one array, and an insert into the row moves
  // 16 bytes a block behind it, never a block.
  struct Entry {
    std::int32_t first;  // the slot of its first word
    std::int32_t end;    // one past the last slot it spells
    std::unique_ptr<Block> block;
  };

  // The index of the last block whose first slot is at most slot, or
  // blocks_.size() if there is none.
  std::size_t blockAt(std::int32_t slot) const;
  // The index in block.words of the first word at or past slot.
  static std::size_t wordAt(const Block& block, std::int32_t slot);
  // Where in its block the last word's ", " ends: the bytes of its words.
  static std::size_t wordsEnd(const Entry& entry);
  static std::size_t wordLength(const Entry& entry, std::size_t index);
  // Where the ", " of slot, free inside its block past the word at index - 1,
  // begins in the block's bytes: where a word stored there goes.
  static std::size_t freeSlotOffset(const Entry& entry, std::size_t index, std::int32_t slot);
  // The word at slot when the block holds one there, else empty.
  static std::string_view wordIn(const Entry& entry, std::int32_t slot);
  // store() of either kind; owned, when there is one, holds word.
  void store(std::int32_t slot, std::string_view word, ByteBuffer* owned);
  // Cuts block at around slot, which lies free inside it, into the part
  // before the slot, which ends there, and the part after it, if any words
  // are there; the free slots between the slot and that part go with
  // neither, until the slot's own block takes them by (3).
  void cut(std::size_t at, std::int32_t slot);
  // Where block at must end by (3), given the block after it, if any.
  std::int32_t endFor(std::size_t at) const;
  // Moves the end of block at to end, spelling the free slots added.
  void extendTo(std::size_t at, std::int32_t end);
  // Joins neighbours from block first through block last (indices) from the
  // left while (3) and (4) allow it.
  void joinNeighbours(std::size_t first, std::size_t last);
  void makePieces() const;
  void addFreePieces(std::int64_t slots) const;
  // What checkInvariants() finds of the row of blocks and the table's own
  // fields, O(blocks), and of the words of block at, O(its words).
  std::string checkRow() const;
  std::string checkBlock(std::size_t at) const;
  std::string describe(std::size_t at) const;  // "block 3 of slots 10 to 14"
  // Ends the process with the broken invariant on standard error unless the
  // row and blocks first through last (indices, clamped to the row) check.
  void assertInvariants(std::size_t first, std::size_t last) const;

  std::int32_t size_ = 0;
  BlockLimits limits_;
  std::int32_t shortRun_ = 0;
  std::uint64_t length_ = 0;
  // ", , , ...": every free stretch's bytes; built into the program, or
  // ownSeparators_.
  const char* separators_ = nullptr;
  std::size_t separatorsLength_ = 0;
  SeparatorRun ownSeparators_;
  std::vector<Entry> blocks_;
  mutable std::vector<std::string_view> pieces_;
  mutable bool piecesMade_ = false;
  // The slot looked up last and its word, until the next store: a probe
  // walk looks at its home slot three times before it moves on.
  mutable std::int64_t lastSlot_ = -1;
  mutable std::string_view lastWord_;
};
