#include "key_table.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <utility>

namespace {

constexpr std::string_view kSeparator = ", ";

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
  std::unique_ptr<char, FreeMemory> own;
  if (separators > kBuiltInSeparators) {
    own.reset(static_cast<char*>(std::malloc(separators)));
    if (!own) return false;
    std::memcpy(own.get(), kSeparators.data(), kBuiltInSeparators);
    for (std::size_t made = kBuiltInSeparators; made < separators; made *= 2) {
      std::memcpy(own.get() + made, own.get(), std::min(made, separators - made));
    }
  }
  // Nothing below allocates: the row of blocks and the pieces start empty.
  size_ = M;
  limits_ = limits;
  // All the free slots of a short line are at most the 64 KiB of the
  // built-in separators: there runs of any length are spelled out, so that
  // the line is a few pieces.
  shortRun_ = line <= kBuiltInSeparators ? std::max(M, limits.shortRun) : limits.shortRun;
  length_ = line;
  separators_ = own ? own.get() : kSeparators.data();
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

void KeyTable::store(std::int32_t slot, std::string_view word) {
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
      return;
    }
    cut(at, slot);
    wasCut = true;
  }

  // Between blocks at and at + 1 (or before the first, when at is none):
  // a block of the word alone, joined with its neighbours where it may be.
  const std::size_t placed = at == blocks_.size() ? 0 : at + 1;
  Block alone{slot, slot, std::string(), {Word{slot, 0}}};
  alone.bytes.reserve(word.size() + kSeparator.size());
  alone.bytes.append(word);
  alone.bytes.append(kSeparator);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(placed), std::move(alone));
  // After a cut, the cut block's halves may join their outer neighbours too.
  const std::size_t reach = wasCut ? 2 : 1;
  joinNeighbours(placed - std::min(placed, reach), std::min(blocks_.size() - 1, placed + reach));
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
  Block after{block.words[index].slot, block.last, block.bytes.substr(from), {}};
  after.words.reserve(block.words.size() - index);
  for (std::size_t i = index; i < block.words.size(); ++i) {
    after.words.push_back(Word{block.words[i].slot, block.words[i].offset - from});
  }
  const std::size_t lastLength = wordLength(block, index - 1);
  block.bytes.resize(block.words[index - 1].offset + lastLength + kSeparator.size());
  block.words.resize(index);
  // What the cut block had room for stays with neither half.
  block.bytes.shrink_to_fit();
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

bool createKeyTable(KeyTable& keys, std::int32_t M) { return keys.create(M); }
