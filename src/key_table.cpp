#include "key_table.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "dialogue_texts.h"

namespace {

// What follows every slot's word in the listing. The table counts its
// bytes as two a slot throughout (2 * M, even separators).
constexpr std::string_view kSeparator = texts::kSeparator;
static_assert(kSeparator.size() == 2, "a slot's separator is two bytes");

// Separators enough for the free stretches of any table of up to 32768
// slots, and for spelling out short runs, made by the compiler: pages of the
// program file, which cost a fresh table nothing.
constexpr std::size_t kBuiltInSeparators = 64 * 1024;
constexpr std::array<char, kBuiltInSeparators> kSeparators = [] {
  std::array<char, kBuiltInSeparators> run{};
  for (std::size_t i = 0; i < run.size(); i += kSeparator.size()) {
    run[i] = kSeparator[0];
    run[i + 1] = kSeparator[1];
  }
  return run;
}();

// The default limit on the separators is just what the fresh line of the
// largest table needs to be freeLinePieces pieces.
constexpr std::uint64_t kLargestLine = 2 * std::uint64_t{2147483647};
constexpr BlockLimits kDefaults{};
static_assert(kDefaults.separatorBytes % 2 == 0 &&
              (kLargestLine + kDefaults.separatorBytes - 1) / kDefaults.separatorBytes == kDefaults.freeLinePieces &&
              (kLargestLine + kDefaults.separatorBytes - 3) / (kDefaults.separatorBytes - 2) > kDefaults.freeLinePieces,
              "separatorBytes is the least even length that makes the largest fresh line freeLinePieces pieces");

// The bytes of a run of free slots, for one that (2) keeps short.
std::string_view freeRun(std::int64_t slots) {
  return std::string_view(kSeparators.data(), kSeparator.size() * static_cast<std::size_t>(slots));
}

}  // namespace

bool KeyTable::create(std::int32_t M, const BlockLimits& limits) {
  assert(M >= 1);
  assert(limits.shortRun >= 1 && static_cast<std::size_t>(limits.shortRun) <= kBuiltInSeparators / 2);
  assert(limits.separatorBytes >= 2 && limits.separatorBytes % 2 == 0 && limits.freeLinePieces >= 1);
  assert(limits.blockBytes >= 1 && limits.blockBytes <= std::size_t{1} << 31);
  const std::uint64_t line = kSeparator.size() * static_cast<std::uint64_t>(M);
  // Enough that the free line is about limits.freeLinePieces pieces, or the
  // built-in ones where they make no more.
  const std::uint64_t perPiece = (line + limits.freeLinePieces - 1) / limits.freeLinePieces;
  const std::uint64_t wanted = std::max<std::uint64_t>(kBuiltInSeparators, (perPiece + 1) / 2 * 2);
  const auto separators = static_cast<std::size_t>(std::min<std::uint64_t>({line, wanted, limits.separatorBytes}));
  SeparatorRun own;
  if (separators > kBuiltInSeparators &&
      !own.make(separators, std::string_view(kSeparators.data(), kSeparators.size()))) {
    return false;
  }
  // Nothing below allocates: the row of blocks and the pieces start empty.
  size_ = M;
  limits_ = limits;
  // All the free slots of a short line are at most the 64 KiB of the
  // built-in separators: there runs of any length are spelled out, so that
  // the line is a few pieces.
  shortRun_ = line <= kBuiltInSeparators ? std::max(M, limits.shortRun) : limits.shortRun;
  length_ = line;
  separators_ = own.data() != nullptr ? own.data() : kSeparators.data();
  separatorsLength_ = separators;
  ownSeparators_ = std::move(own);
  std::vector<Entry>().swap(blocks_);
  std::vector<std::string_view>().swap(pieces_);
  piecesMade_ = false;
  lastSlot_ = -1;
  return true;
}

std::string_view KeyTable::word(std::int32_t slot) const {
  assert(slot >= 0 && slot < size_);
  if (slot == lastSlot_) return lastWord_;
  std::string_view found;
  if (const std::size_t at = blockAt(slot); at != blocks_.size() && slot < blocks_[at].end) {
    found = wordIn(blocks_[at], slot);
  }
  lastSlot_ = slot;
  lastWord_ = found;
  return found;
}

void KeyTable::store(std::int32_t slot, std::string_view word) { store(slot, word, nullptr); }

void KeyTable::store(std::int32_t slot, ByteBuffer&& word) { store(slot, word, &word); }

void KeyTable::store(std::int32_t slot, std::string_view word, ByteBuffer* owned) {
  assert(!word.empty());
  const std::string_view held = this->word(slot);
  assert(held.empty() || held == word);
  if (!held.empty()) return;
  lastSlot_ = -1;
  length_ += word.size();

  std::size_t at = blockAt(slot);
  bool wasCut = false;
  if (at != blocks_.size() && slot < blocks_[at].end) {
    // Inside the block, free, so past its first word. The slot's ", " is
    // there already; its word goes before it.
    Entry& entry = blocks_[at];
    Block& block = *entry.block;
    const std::size_t index = wordAt(block, slot);
    const std::size_t offset = freeSlotOffset(entry, index, slot);
    // A word stored after the last one takes the block's words through its
    // own ", ".
    const std::size_t words = index == block.words.size() ? offset + kSeparator.size() : wordsEnd(entry);
    if (words + word.size() <= limits_.blockBytes) {
      block.bytes.insert(offset, word);
      for (auto later = block.words.begin() + static_cast<std::ptrdiff_t>(index); later != block.words.end(); ++later) {
        later->offset += static_cast<std::uint32_t>(word.size());
      }
      block.words.insert(block.words.begin() + static_cast<std::ptrdiff_t>(index),
                         Word{slot, static_cast<std::uint32_t>(offset)});
      // The row is as it was: of the listing, only this block's piece moves.
      if (piecesMade_) pieces_[block.piece] = block.bytes;
      assertInvariants(at, at);
      return;
    }
    piecesMade_ = false;
    cut(at, slot);
    wasCut = true;
  }
  piecesMade_ = false;

  // Between blocks at and at + 1 (or before the first, when at is none):
  // a block of the word alone, joined with its neighbours where it may be.
  const std::size_t placed = at == blocks_.size() ? 0 : at + 1;
  auto alone = std::make_unique<Block>();
  if (owned != nullptr && word.size() > limits_.blockBytes) {
    // (4) keeps it a block of its own: no join will ever copy it.
    alone->bytes = std::move(*owned);
  } else {
    // Most such blocks never take another word: a word far from the others
    // costs no more room than its bytes.
    alone->bytes.reserveExactly(word.size() + kSeparator.size());
    alone->bytes.append(word);
  }
  alone->bytes.append(kSeparator);
  alone->words.push_back(Word{slot, 0});
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(placed), Entry{slot, slot + 1, std::move(alone)});
  // Both ends by (3): the block before may now reach this one, and this one
  // the block after it, the free slots between spelled out.
  if (placed > 0) extendTo(placed - 1, endFor(placed - 1));
  extendTo(placed, endFor(placed));
  // After a cut, the cut block's parts may join their outer neighbours too.
  const std::size_t around = wasCut ? 2 : 1;
  const std::size_t first = placed - std::min(placed, around);
  joinNeighbours(first, std::min(blocks_.size() - 1, placed + around));
  // The joins leave the blocks the store touched from first on.
  assertInvariants(first, first + 2 * around);
}

const std::vector<std::string_view>& KeyTable::listing() const {
  if (!piecesMade_) makePieces();
  return pieces_;
}

// Binary searches without branches on the data, since probe walks look up
// slots in no order the processor could guess.
std::size_t KeyTable::blockAt(std::int32_t slot) const {
  if (blocks_.empty() || blocks_[0].first > slot) return blocks_.size();
  const Entry* base = blocks_.data();
  for (std::size_t left = blocks_.size(); left > 1;) {
    const std::size_t half = left / 2;
    base += static_cast<std::size_t>(base[half].first <= slot) * half;
    left -= half;
  }
  return static_cast<std::size_t>(base - blocks_.data());
}

std::size_t KeyTable::wordAt(const Block& block, std::int32_t slot) {
  const Word* base = block.words.data();
  for (std::size_t left = block.words.size(); left > 1;) {
    const std::size_t half = left / 2;
    base += static_cast<std::size_t>(base[half - 1].slot < slot) * half;
    left -= half;
  }
  return static_cast<std::size_t>(base - block.words.data()) + (base->slot < slot ? 1 : 0);
}

std::size_t KeyTable::wordsEnd(const Entry& entry) {
  const Block& block = *entry.block;
  return block.bytes.size() - kSeparator.size() * static_cast<std::size_t>(entry.end - block.words.back().slot - 1);
}

std::size_t KeyTable::wordLength(const Entry& entry, std::size_t index) {
  const Block& block = *entry.block;
  const Word& w = block.words[index];
  if (index + 1 == block.words.size()) return wordsEnd(entry) - kSeparator.size() - w.offset;
  const Word& next = block.words[index + 1];
  return next.offset - w.offset - kSeparator.size() * static_cast<std::size_t>(next.slot - w.slot);
}

std::size_t KeyTable::freeSlotOffset(const Entry& entry, std::size_t index, std::int32_t slot) {
  const Word& before = entry.block->words[index - 1];
  return before.offset + wordLength(entry, index - 1) + kSeparator.size() * static_cast<std::size_t>(slot - before.slot);
}

std::string_view KeyTable::wordIn(const Entry& entry, std::int32_t slot) {
  const Block& block = *entry.block;
  const std::size_t index = wordAt(block, slot);
  if (index == block.words.size() || block.words[index].slot != slot) return std::string_view();
  return std::string_view(block.bytes.data() + block.words[index].offset, wordLength(entry, index));
}

void KeyTable::cut(std::size_t at, std::int32_t slot) {
  Entry& entry = blocks_[at];
  Block& block = *entry.block;
  const std::size_t index = wordAt(block, slot);
  // Where the slot's ", " begins: the part before the slot ends there.
  const std::size_t slotOffset = freeSlotOffset(entry, index, slot);
  if (index < block.words.size()) {
    const std::uint32_t from = block.words[index].offset;
    const std::int32_t next = block.words[index].slot;
    const std::int32_t end = entry.end;
    auto after = std::make_unique<Block>();
    after->bytes.append(std::string_view(block.bytes).substr(from));
    after->words.reserve(block.words.size() - index);
    for (std::size_t i = index; i < block.words.size(); ++i) {
      after->words.push_back(Word{block.words[i].slot, block.words[i].offset - from});
    }
    block.words.resize(index);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at + 1), Entry{next, end, std::move(after)});
  }
  // entry may have moved with the insert; the block has not.
  blocks_[at].end = slot;
  block.bytes.truncate(slotOffset);
  // What the cut block had room for stays with neither part.
  block.bytes.shrinkToFit();
  block.words.shrink_to_fit();
}

std::int32_t KeyTable::endFor(std::size_t at) const {
  const Entry& entry = blocks_[at];
  const std::int32_t last = entry.block->words.back().slot;
  if (at + 1 == blocks_.size() || wordsEnd(entry) > limits_.blockBytes) return last + 1;
  const std::int32_t next = blocks_[at + 1].first;
  return next - last - 1 < shortRun_ ? next : last + 1;
}

void KeyTable::extendTo(std::size_t at, std::int32_t end) {
  Entry& entry = blocks_[at];
  if (end <= entry.end) return;
  // (2) keeps the run within the built-in separators.
  entry.block->bytes.append(freeRun(std::int64_t{end} - entry.end));
  entry.end = end;
}

void KeyTable::joinNeighbours(std::size_t first, std::size_t last) {
  for (std::size_t at = first; at < last;) {
    Entry& left = blocks_[at];
    const Entry& right = blocks_[at + 1];
    if (left.end != right.first || left.block->bytes.size() + wordsEnd(right) > limits_.blockBytes) {
      ++at;
      continue;
    }
    Block& into = *left.block;
    const Block& from = *right.block;
    const auto base = static_cast<std::uint32_t>(into.bytes.size());
    into.bytes.reserve(base + from.bytes.size());
    into.bytes.append(from.bytes);
    into.words.reserve(into.words.size() + from.words.size());
    for (const Word& w : from.words) into.words.push_back(Word{w.slot, w.offset + base});
    left.end = right.end;
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at + 1));
    --last;
  }
}

void KeyTable::addFreePieces(std::int64_t slots) const {
  if (const std::uint64_t bytes = kSeparator.size() * static_cast<std::uint64_t>(slots); bytes <= separatorsLength_) {
    if (bytes != 0) pieces_.emplace_back(separators_, static_cast<std::size_t>(bytes));
    return;
  }
  for (std::uint64_t left = kSeparator.size() * static_cast<std::uint64_t>(slots); left > 0;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, separatorsLength_));
    pieces_.emplace_back(separators_, piece);
    left -= piece;
  }
}

void KeyTable::makePieces() const {
  pieces_.clear();
  std::int32_t listed = 0;  // slots
  for (const Entry& entry : blocks_) {
    if (entry.first != listed) addFreePieces(std::int64_t{entry.first} - listed);
    entry.block->piece = pieces_.size();
    pieces_.emplace_back(entry.block->bytes);
    listed = entry.end;
  }
  addFreePieces(std::int64_t{size_} - listed);
  piecesMade_ = true;
}

namespace {

// "(n) what", for the first invariant found broken.
std::string broken(int invariant, const std::string& what) {
  return "(" + std::to_string(invariant) + ") " + what;
}

}  // namespace

std::string KeyTable::describe(std::size_t at) const {
  return "block " + std::to_string(at) + " of slots " + std::to_string(blocks_[at].first) + " to " +
         std::to_string(std::int64_t{blocks_[at].end} - 1);
}

std::string KeyTable::checkRow() const {
  const std::uint64_t line = kSeparator.size() * static_cast<std::uint64_t>(size_);
  if (separatorsLength_ % 2 != 0 || separatorsLength_ > limits_.separatorBytes ||
      separatorsLength_ < std::min<std::uint64_t>({line, kBuiltInSeparators, limits_.separatorBytes})) {
    return broken(6, "separators of " + std::to_string(separatorsLength_) + " bytes");
  }
  std::uint64_t length = 0;
  std::int64_t listed = 0;  // slots before the block at hand
  for (std::size_t at = 0; at < blocks_.size(); ++at) {
    const Entry& entry = blocks_[at];
    if (!entry.block || entry.block->words.empty() || entry.first != entry.block->words.front().slot ||
        entry.first < listed || entry.end <= entry.block->words.back().slot || entry.end > size_) {
      return broken(1, describe(at) + ": out of order, or not from a word");
    }
    const Block& block = *entry.block;
    const std::int32_t last = block.words.back().slot;
    // The bytes of its words, as (7) makes them: checked against the words
    // themselves by checkBlock().
    const std::uint64_t trailing = kSeparator.size() * static_cast<std::uint64_t>(entry.end - last - 1);
    if (block.bytes.size() < trailing + kSeparator.size() * block.words.size()) {
      return broken(7, describe(at) + " holds " + std::to_string(block.bytes.size()) + " bytes, too few for it");
    }
    const std::uint64_t words = block.bytes.size() - trailing;
    if (block.words.size() > 1 && words > limits_.blockBytes) {
      return broken(4, describe(at) + "'s words are " + std::to_string(words) + " bytes");
    }
    if (entry.end != endFor(at)) {
      return broken(3, describe(at) + " should end at slot " + std::to_string(endFor(at)));
    }
    if (at > 0) {
      const Entry& left = blocks_[at - 1];
      if (left.end == entry.first && left.block->bytes.size() + words <= limits_.blockBytes) {
        return broken(5, describe(at) + " could be joined to the block before it");
      }
    }
    length += block.bytes.size() + kSeparator.size() * static_cast<std::uint64_t>(entry.first - listed);
    listed = entry.end;
  }
  length += kSeparator.size() * static_cast<std::uint64_t>(size_ - listed);
  if (length != length_) {
    return broken(8, "length() is " + std::to_string(length_) + ", the blocks make " + std::to_string(length));
  }
  if (piecesMade_) {
    // The pieces kept must be the blocks' bytes in order, with views of the
    // separators for the free slots before, between and after them.
    std::size_t next = 0;         // the block the next block piece must be
    std::uint64_t freeBytes = 0;  // viewed since the last block piece
    listed = 0;
    for (std::string_view piece : pieces_) {
      if (next < blocks_.size() && piece.data() == blocks_[next].block->bytes.data()) {
        const Entry& entry = blocks_[next++];
        if (piece.size() != entry.block->bytes.size() || entry.block->piece >= pieces_.size() ||
            pieces_[entry.block->piece].data() != piece.data() ||
            freeBytes != kSeparator.size() * static_cast<std::uint64_t>(entry.first - listed)) {
          return broken(9, "the pieces kept do not list " + describe(next - 1));
        }
        freeBytes = 0;
        listed = entry.end;
        continue;
      }
      const bool viewsSeparators = !std::less<const char*>()(piece.data(), separators_) &&
                                   std::less<const char*>()(piece.data(), separators_ + separatorsLength_);
      if (!viewsSeparators || piece.empty() ||
          piece.size() > separatorsLength_ - static_cast<std::size_t>(piece.data() - separators_)) {
        return broken(6, "a free piece of " + std::to_string(piece.size()) + " bytes not within the separators");
      }
      freeBytes += piece.size();
    }
    if (next != blocks_.size() || freeBytes != kSeparator.size() * static_cast<std::uint64_t>(size_ - listed)) {
      return broken(9, "the pieces kept are not the listing of the blocks");
    }
  }
  if (lastSlot_ != -1) {
    // Looked up again without the remembered one.
    std::string_view found;
    if (const std::size_t at = blockAt(static_cast<std::int32_t>(lastSlot_));
        at != blocks_.size() && lastSlot_ < blocks_[at].end) {
      found = wordIn(blocks_[at], static_cast<std::int32_t>(lastSlot_));
    }
    if (found.data() != lastWord_.data() || found.size() != lastWord_.size()) {
      return broken(9, "the word remembered for slot " + std::to_string(lastSlot_) + " is not the one it holds");
    }
  }
  return std::string();
}

std::string KeyTable::checkBlock(std::size_t at) const {
  const Entry& entry = blocks_[at];
  const Block& block = *entry.block;
  std::size_t offset = 0;  // where the word at hand must start
  for (std::size_t index = 0; index < block.words.size(); ++index) {
    const Word& w = block.words[index];
    auto slot = [&] { return "slot " + std::to_string(w.slot); };
    if (w.offset != offset) return broken(7, describe(at) + ": " + slot() + "'s offset is not where its word starts");
    const bool lastWord = index + 1 == block.words.size();
    // The separators from this word to the next, or to the block's end: its
    // own and the free slots'.
    const std::int64_t between = (lastWord ? std::int64_t{entry.end} : block.words[index + 1].slot) - w.slot;
    if (between < 1) return broken(7, describe(at) + ": its index is not in slot order");
    if (between - 1 >= shortRun_) {
      return broken(2, describe(at) + ": a run of " + std::to_string(between - 1) + " free slots after " + slot());
    }
    const std::size_t end = lastWord ? block.bytes.size() : block.words[index + 1].offset;
    const std::size_t separators = kSeparator.size() * static_cast<std::size_t>(between);
    if (end < offset + separators + 1 || end > block.bytes.size()) {
      return broken(7, describe(at) + ": " + slot() + "'s word is empty or runs past the block");
    }
    // (2) keeps the separators within the built-in ones.
    if (std::memcmp(block.bytes.data() + end - separators, kSeparators.data(), separators) != 0) {
      return broken(7, describe(at) + ": no \", \" after " + slot() + "'s word");
    }
    offset = end;
  }
  if (offset != block.bytes.size()) return broken(7, describe(at) + ": bytes past its end");
  return std::string();
}

std::string KeyTable::checkInvariants() const {
  std::string found = checkRow();
  for (std::size_t at = 0; found.empty() && at < blocks_.size(); ++at) found = checkBlock(at);
  return found;
}

void KeyTable::assertInvariants([[maybe_unused]] std::size_t first, [[maybe_unused]] std::size_t last) const {
#ifndef NDEBUG
  std::string found = lastSlot_ != -1 ? broken(9, "a store kept the slot it remembered") : checkRow();
  for (std::size_t at = first; found.empty() && at <= last && at < blocks_.size(); ++at) found = checkBlock(at);
  if (!found.empty()) {
    std::fprintf(stderr, "key table: invariant %s\n", found.c_str());
    std::abort();
  }
#endif
}
