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
  std::vector<Block>().swap(blocks_);
  std::vector<std::string_view>().swap(pieces_);
  piecesMade_ = false;
  lastSlot_ = -1;
  return true;
}

std::string_view KeyTable::word(std::int32_t slot) const {
  assert(slot >= 0 && slot < size_);
  if (slot == lastSlot_) return lastWord_;
  std::string_view found;
  if (const std::size_t at = blockAt(slot); at != blocks_.size() && slot <= blocks_[at].last) {
    const Block& block = blocks_[at];
    if (const std::size_t index = wordAt(block, slot); block.words[index].slot == slot) {
      found = std::string_view(block.bytes.data() + block.words[index].offset, wordLength(block, index));
    }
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
  piecesMade_ = false;
  length_ += word.size();

  std::size_t at = blockAt(slot);
  bool wasCut = false;
  if (at != blocks_.size() && slot < blocks_[at].last) {
    Block& block = blocks_[at];
    if (block.bytes.size() + word.size() <= limits_.blockBytes) {
      // Inside the block: the slot's ", " is there already, its word goes
      // before it.
      const std::size_t index = wordAt(block, slot);
      const Word& before = block.words[index - 1];
      const std::size_t offset = before.offset + wordLength(block, index - 1) +
                                 kSeparator.size() * static_cast<std::size_t>(slot - before.slot);
      block.bytes.insert(offset, word);
      for (auto later = block.words.begin() + static_cast<std::ptrdiff_t>(index); later != block.words.end(); ++later) {
        later->offset += static_cast<std::uint32_t>(word.size());
      }
      block.words.insert(block.words.begin() + static_cast<std::ptrdiff_t>(index),
                         Word{slot, static_cast<std::uint32_t>(offset)});
      assertInvariants(at, at);
      return;
    }
    cut(at, slot);
    wasCut = true;
  }

  // Between blocks at and at + 1 (or before the first, when at is none):
  // a block of the word alone, joined with its neighbours where it may be.
  const std::size_t placed = at == blocks_.size() ? 0 : at + 1;
  Block alone{slot, slot, ByteBuffer(), {Word{slot, 0}}};
  if (owned != nullptr && word.size() > limits_.blockBytes) {
    // (3) keeps it a block of its own: no join will ever copy it.
    alone.bytes = std::move(*owned);
  } else {
    alone.bytes.reserve(word.size() + kSeparator.size());
    alone.bytes.append(word);
  }
  alone.bytes.append(kSeparator);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(placed), std::move(alone));
  // After a cut, the cut block's halves may join their outer neighbours too.
  const std::size_t reach = wasCut ? 2 : 1;
  const std::size_t first = placed - std::min(placed, reach);
  joinNeighbours(first, std::min(blocks_.size() - 1, placed + reach));
  // The joins leave the blocks the store touched from first on.
  assertInvariants(first, first + 2 * reach);
}

const std::vector<std::string_view>& KeyTable::listing() const {
  if (!piecesMade_) makePieces();
  return pieces_;
}

// Binary searches without branches on the data, since probe walks look up
// slots in no order the processor could guess.
std::size_t KeyTable::blockAt(std::int32_t slot) const {
  if (blocks_.empty() || blocks_[0].first > slot) return blocks_.size();
  const Block* base = blocks_.data();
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

std::size_t KeyTable::wordLength(const Block& block, std::size_t index) {
  const Word& w = block.words[index];
  if (index + 1 == block.words.size()) return block.bytes.size() - kSeparator.size() - w.offset;
  const Word& next = block.words[index + 1];
  return next.offset - w.offset - kSeparator.size() * static_cast<std::size_t>(next.slot - w.slot);
}

void KeyTable::cut(std::size_t at, std::int32_t slot) {
  Block& block = blocks_[at];
  const std::size_t index = wordAt(block, slot);
  const std::uint32_t from = block.words[index].offset;
  Block after{block.words[index].slot, block.last, ByteBuffer(std::string_view(block.bytes).substr(from)), {}};
  after.words.reserve(block.words.size() - index);
  for (std::size_t i = index; i < block.words.size(); ++i) {
    after.words.push_back(Word{block.words[i].slot, block.words[i].offset - from});
  }
  const std::size_t lastLength = wordLength(block, index - 1);
  block.bytes.truncate(block.words[index - 1].offset + lastLength + kSeparator.size());
  block.words.resize(index);
  // What the cut block had room for stays with neither half.
  block.bytes.shrinkToFit();
  block.words.shrink_to_fit();
  block.last = block.words.back().slot;
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at + 1), std::move(after));
}

void KeyTable::joinNeighbours(std::size_t first, std::size_t last) {
  for (std::size_t at = first; at < last;) {
    Block& left = blocks_[at];
    Block& right = blocks_[at + 1];
    const std::int64_t between = static_cast<std::int64_t>(right.first) - left.last - 1;
    const auto freeBytes = kSeparator.size() * static_cast<std::size_t>(std::min<std::int64_t>(between, shortRun_));
    if (between >= shortRun_ || left.bytes.size() + freeBytes + right.bytes.size() > limits_.blockBytes) {
      ++at;
      continue;
    }
    const auto base = static_cast<std::uint32_t>(left.bytes.size() + freeBytes);
    left.bytes.reserve(base + right.bytes.size());
    left.bytes.append(freeRun(between));
    left.bytes.append(right.bytes);
    left.words.reserve(left.words.size() + right.words.size());
    for (const Word& w : right.words) left.words.push_back(Word{w.slot, w.offset + base});
    left.last = right.last;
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
  std::int64_t listed = 0;  // slots
  for (const Block& block : blocks_) {
    addFreePieces(block.first - listed);
    pieces_.emplace_back(block.bytes);
    listed = static_cast<std::int64_t>(block.last) + 1;
  }
  addFreePieces(size_ - listed);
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
         std::to_string(blocks_[at].last);
}

std::string KeyTable::checkRow() const {
  const std::uint64_t line = kSeparator.size() * static_cast<std::uint64_t>(size_);
  if (separatorsLength_ % 2 != 0 || separatorsLength_ > limits_.separatorBytes ||
      separatorsLength_ < std::min<std::uint64_t>({line, kBuiltInSeparators, limits_.separatorBytes})) {
    return broken(5, "separators of " + std::to_string(separatorsLength_) + " bytes");
  }
  std::uint64_t length = 0;
  std::int64_t listed = 0;  // slots before the block at hand
  for (std::size_t at = 0; at < blocks_.size(); ++at) {
    const Block& block = blocks_[at];
    if (block.words.empty() || block.first != block.words.front().slot || block.last != block.words.back().slot ||
        block.first < listed || block.last >= size_) {
      return broken(1, describe(at) + ": out of order, or not from word to word");
    }
    if (block.words.size() > 1 && block.bytes.size() > limits_.blockBytes) {
      return broken(3, describe(at) + " holds " + std::to_string(block.bytes.size()) + " bytes");
    }
    if (at > 0) {
      const Block& left = blocks_[at - 1];
      const std::int64_t between = std::int64_t{block.first} - left.last - 1;
      if (between < shortRun_ &&
          left.bytes.size() + kSeparator.size() * static_cast<std::size_t>(between) + block.bytes.size() <=
              limits_.blockBytes) {
        return broken(4, describe(at) + " could be joined to the block before it");
      }
    }
    length += block.bytes.size() + kSeparator.size() * static_cast<std::uint64_t>(block.first - listed);
    listed = std::int64_t{block.last} + 1;
  }
  length += kSeparator.size() * static_cast<std::uint64_t>(size_ - listed);
  if (length != length_) {
    return broken(7, "length() is " + std::to_string(length_) + ", the blocks make " + std::to_string(length));
  }
  if (piecesMade_) {
    // The pieces kept must be the blocks' bytes in order, with views of the
    // separators for the free slots before, between and after them.
    std::size_t next = 0;         // the block the next block piece must be
    std::uint64_t freeBytes = 0;  // viewed since the last block piece
    listed = 0;
    for (std::string_view piece : pieces_) {
      if (next < blocks_.size() && piece.data() == blocks_[next].bytes.data()) {
        const Block& block = blocks_[next++];
        if (piece.size() != block.bytes.size() ||
            freeBytes != kSeparator.size() * static_cast<std::uint64_t>(block.first - listed)) {
          return broken(8, "the pieces kept do not list " + describe(next - 1));
        }
        freeBytes = 0;
        listed = std::int64_t{block.last} + 1;
        continue;
      }
      const bool viewsSeparators = !std::less<const char*>()(piece.data(), separators_) &&
                                   std::less<const char*>()(piece.data(), separators_ + separatorsLength_);
      if (!viewsSeparators || piece.empty() ||
          piece.size() > separatorsLength_ - static_cast<std::size_t>(piece.data() - separators_)) {
        return broken(5, "a free piece of " + std::to_string(piece.size()) + " bytes not within the separators");
      }
      freeBytes += piece.size();
    }
    if (next != blocks_.size() || freeBytes != kSeparator.size() * static_cast<std::uint64_t>(size_ - listed)) {
      return broken(8, "the pieces kept are not the listing of the blocks");
    }
  }
  if (lastSlot_ != -1) {
    // Looked up again without the remembered one.
    std::string_view found;
    if (const std::size_t at = blockAt(static_cast<std::int32_t>(lastSlot_));
        at != blocks_.size() && lastSlot_ <= blocks_[at].last) {
      const Block& block = blocks_[at];
      if (const std::size_t index = wordAt(block, static_cast<std::int32_t>(lastSlot_));
          block.words[index].slot == lastSlot_) {
        found = std::string_view(block.bytes.data() + block.words[index].offset, wordLength(block, index));
      }
    }
    if (found.data() != lastWord_.data() || found.size() != lastWord_.size()) {
      return broken(8, "the word remembered for slot " + std::to_string(lastSlot_) + " is not the one it holds");
    }
  }
  return std::string();
}

std::string KeyTable::checkBlock(std::size_t at) const {
  const Block& block = blocks_[at];
  std::size_t offset = 0;  // where the word at hand must start
  for (std::size_t index = 0; index < block.words.size(); ++index) {
    const Word& w = block.words[index];
    auto slot = [&] { return "slot " + std::to_string(w.slot); };
    if (w.offset != offset) return broken(6, describe(at) + ": " + slot() + "'s offset is not where its word starts");
    const bool lastWord = index + 1 == block.words.size();
    // The separators from this word to the next: its own and the free slots'.
    const std::int64_t between = lastWord ? 1 : std::int64_t{block.words[index + 1].slot} - w.slot;
    if (between < 1) return broken(6, describe(at) + ": its index is not in slot order");
    if (between - 1 >= shortRun_) {
      return broken(2, describe(at) + ": a run of " + std::to_string(between - 1) + " free slots after " + slot());
    }
    const std::size_t end = lastWord ? block.bytes.size() : block.words[index + 1].offset;
    const std::size_t separators = kSeparator.size() * static_cast<std::size_t>(between);
    if (end < offset + separators + 1 || end > block.bytes.size()) {
      return broken(6, describe(at) + ": " + slot() + "'s word is empty or runs past the block");
    }
    // (2) keeps the separators within the built-in ones.
    if (std::memcmp(block.bytes.data() + end - separators, kSeparators.data(), separators) != 0) {
      return broken(6, describe(at) + ": no \", \" after " + slot() + "'s word");
    }
    offset = end;
  }
  if (offset != block.bytes.size()) return broken(6, describe(at) + ": bytes past its last word's \", \"");
  return std::string();
}

std::string KeyTable::checkInvariants() const {
  std::string found = checkRow();
  for (std::size_t at = 0; found.empty() && at < blocks_.size(); ++at) found = checkBlock(at);
  return found;
}

void KeyTable::assertInvariants([[maybe_unused]] std::size_t first, [[maybe_unused]] std::size_t last) const {
#ifndef NDEBUG
  std::string found = lastSlot_ != -1 || piecesMade_ ? broken(8, "a store kept what it remembered") : checkRow();
  for (std::size_t at = first; found.empty() && at <= last && at < blocks_.size(); ++at) found = checkBlock(at);
  if (!found.empty()) {
    std::fprintf(stderr, "key table: invariant %s\n", found.c_str());
    std::abort();
  }
#endif
}
