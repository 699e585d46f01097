#include "key_table.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr std::string_view kSeparator = ", ";

// Separators enough for the free blocks of any table of up to 6.5 million
// slots, made by the compiler: pages of the program file, which cost a
// fresh table nothing.
constexpr std::size_t kBuiltInSeparators = 64 * 1024;
constexpr std::array<char, kBuiltInSeparators> kSeparators = [] {
  std::array<char, kBuiltInSeparators> run{};
  for (std::size_t i = 0; i < run.size(); i += kSeparator.size()) {
    run[i] = kSeparator[0];
    run[i + 1] = kSeparator[1];
  }
  return run;
}();

}  // namespace

bool KeyTable::create(std::int32_t M, const BlockLimits& limits) {
  assert(M >= 1);
  assert(limits.maxBlocks > 4 * limits.share + 1 && limits.window >= kSeparator.size() && limits.leastWords >= 1);
  try {
    KeyTable table;
    table.size_ = M;
    table.limits_ = limits;
    table.length_ = kSeparator.size() * static_cast<std::uint64_t>(M);
    const auto slotsPerBlock = static_cast<std::int64_t>(std::max<std::size_t>(1, table.limit() / 2));
    table.growSeparators(kSeparator.size() * static_cast<std::size_t>(std::min<std::int64_t>(slotsPerBlock, M)));
    table.blocks_.reserve(static_cast<std::size_t>((M + slotsPerBlock - 1) / slotsPerBlock));
    for (std::int64_t first = 0; first < M; first += slotsPerBlock) {
      const std::int64_t count = std::min<std::int64_t>(slotsPerBlock, M - first);
      table.blocks_.push_back(Block{first, count, kSeparator.size() * static_cast<std::size_t>(count)});
    }
    table.makePieces();
    // Moving the blocks' vector leaves the blocks where they are, so the
    // pieces stay good.
    *this = std::move(table);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::string_view KeyTable::word(std::int32_t slot) const {
  assert(slot >= 0 && slot < size_);
  if (slot == lastSlot_) return lastWord_;
  const Block& block = blocks_[blockAt(slot)];
  std::string_view found;
  if (block.spelled) {
    const std::vector<Word>& words = block.words;
    const std::size_t at = wordsBefore(block.slots, slot);
    if (at != words.size() && words[at].slot == slot) {
      found = std::string_view(block.bytes.data() + words[at].offset, words[at].length);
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

  std::size_t at = blockAt(slot);
  if (!blocks_[at].spelled) {
    if (blocks_[at].length > limits_.window) at = carveWindow(at, slot, word.size());
    spellOut(blocks_[at]);
  }
  Block& block = blocks_[at];
  const std::size_t nextAt = wordsBefore(block.slots, slot);
  const auto next = block.words.begin() + static_cast<std::ptrdiff_t>(nextAt);
  const std::size_t offset = startOf(block, nextAt, slot);
  block.bytes.insert(offset, word);
  for (auto later = next; later != block.words.end(); ++later) later->offset += word.size();
  block.words.insert(next, Word{slot, offset, word.size()});
  block.slots.insert(block.slots.begin() + static_cast<std::ptrdiff_t>(nextAt), slot);
  block.length += word.size();
  length_ += word.size();

  ++words_;

  if ((block.length > limit() || block.words.size() > wordLimit()) && block.count > 1) split(at, slot);
  if (blocks_.size() > limits_.maxBlocks) coalesce();
  makePieces();
}

std::size_t KeyTable::limit() const {
  const std::uint64_t share = (length_ + limits_.share - 1) / limits_.share;
  return static_cast<std::size_t>(std::max<std::uint64_t>(limits_.leastLimit, share));
}

std::size_t KeyTable::wordLimit() const {
  return std::max<std::size_t>(limits_.leastWords, (words_ + limits_.share - 1) / limits_.share);
}

// Binary searches without branches on the data, since probe walks look up
// slots in no order the processor could guess.
std::size_t KeyTable::blockAt(std::int64_t slot) const {
  const Block* base = blocks_.data();
  for (std::size_t left = blocks_.size(); left > 1;) {
    const std::size_t half = left / 2;
    base += static_cast<std::size_t>(base[half].first <= slot) * half;
    left -= half;
  }
  return static_cast<std::size_t>(base - blocks_.data());
}

std::size_t KeyTable::wordsBefore(const std::vector<std::int32_t>& slots, std::int64_t slot) {
  if (slots.empty()) return 0;
  const std::int32_t* base = slots.data();
  for (std::size_t left = slots.size(); left > 1;) {
    const std::size_t half = left / 2;
    base += static_cast<std::size_t>(base[half - 1] < slot) * half;
    left -= half;
  }
  return static_cast<std::size_t>(base - slots.data()) + (*base < slot ? 1 : 0);
}

std::size_t KeyTable::startOf(const Block& block, std::size_t wordsBeforeSlot, std::int64_t slot) {
  if (wordsBeforeSlot == 0) return kSeparator.size() * static_cast<std::size_t>(slot - block.first);
  const Word& before = block.words[wordsBeforeSlot - 1];
  return before.offset + before.length + kSeparator.size() * static_cast<std::size_t>(slot - before.slot);
}

void KeyTable::indexSlots(Block& block) {
  block.slots.clear();
  block.slots.reserve(block.words.size());
  for (const Word& w : block.words) block.slots.push_back(static_cast<std::int32_t>(w.slot));
}

// Cuts the free block at `at` into free blocks around a free one of a few
// slots that holds slot, or of slot alone if a word of wordLength would take
// those few past the limit; returns that one's index.
std::size_t KeyTable::carveWindow(std::size_t at, std::int64_t slot, std::size_t wordLength) {
  const Block whole{blocks_[at].first, blocks_[at].count, blocks_[at].length};
  auto width = static_cast<std::int64_t>(limits_.window / kSeparator.size());
  if (limits_.window + wordLength > limit()) width = 1;
  const std::int64_t start = whole.first + (slot - whole.first) / width * width;
  const std::int64_t end = std::min(start + width, whole.first + whole.count);
  std::vector<Block> parts;
  for (const auto& [first, last] : {std::pair{whole.first, start}, std::pair{start, end},
                                    std::pair{end, whole.first + whole.count}}) {
    if (first == last) continue;
    parts.push_back(Block{first, last - first, kSeparator.size() * static_cast<std::size_t>(last - first)});
  }
  const std::size_t window = at + (start > whole.first ? 1 : 0);
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at));
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(parts.begin()),
                 std::make_move_iterator(parts.end()));
  return window;
}

void KeyTable::spellOut(Block& block) const {
  block.bytes.assign(separators_, block.length);
  block.spelled = true;
}

// Splits the block at `at`, which a store into slot took past a limit, in
// two or three, so that every piece is within the limits or one slot.
void KeyTable::split(std::size_t at, std::int64_t slot) {
  Block& block = blocks_[at];
  const std::vector<Word>& words = block.words;
  auto wordsBeforeSlot = [&](std::int64_t s) { return wordsBefore(block.slots, s); };
  auto offsetOf = [&](std::int64_t s) { return startOf(block, wordsBeforeSlot(s), s); };
  const std::int64_t end = block.first + block.count;
  std::int64_t cut = words[words.size() / 2].slot;  // too many words: half of them each side
  if (block.length > limit()) {
    // Too long: the first slot that starts at or past the middle, by bisection.
    std::int64_t low = block.first + 1, high = end - 1;
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (offsetOf(middle) >= block.length / 2) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    cut = low;
  }
  std::vector<std::int64_t> cuts{block.first, cut, end};
  const std::size_t cutOffset = offsetOf(cut), cutWords = wordsBeforeSlot(cut);
  if (std::max(cutOffset, block.length - cutOffset) > limit() ||
      std::max(cutWords, words.size() - cutWords) > wordLimit()) {
    // A half would still be too much, which only a long stored word does:
    // cut before it and after it. The rest was one block within the limits
    // before the store.
    cuts = {block.first};
    if (slot > block.first) cuts.push_back(slot);
    if (slot + 1 < end) cuts.push_back(slot + 1);
    cuts.push_back(end);
  }

  std::vector<Block> parts;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::int64_t first = cuts[i], last = cuts[i + 1];
    const std::size_t from = offsetOf(first), to = last == end ? block.length : offsetOf(last);
    Block part{first, last - first, to - from};
    const auto wordsFrom = words.begin() + static_cast<std::ptrdiff_t>(wordsBeforeSlot(first));
    const auto wordsTo = words.begin() + static_cast<std::ptrdiff_t>(wordsBeforeSlot(last));
    if (wordsFrom != wordsTo) {
      part.spelled = true;
      part.bytes.assign(block.bytes, from, to - from);
      for (auto w = wordsFrom; w != wordsTo; ++w) part.words.push_back(Word{w->slot, w->offset - from, w->length});
      indexSlots(part);
    }
    parts.push_back(std::move(part));
  }
  ++splits_;
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at));
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(parts.begin()),
                 std::make_move_iterator(parts.end()));
}

// Merges neighbours from the left while their sums stay within the limits.
void KeyTable::coalesce() {
  const std::size_t most = limit(), mostWords = wordLimit();
  auto wordCount = [](const Block& b) { return b.words.size(); };
  growSeparators(std::min<std::size_t>(most / kSeparator.size(), static_cast<std::size_t>(size_)) *
                 kSeparator.size());
  std::vector<Block> merged;
  for (std::size_t i = 0; i < blocks_.size();) {
    std::size_t j = i + 1, length = blocks_[i].length, words = wordCount(blocks_[i]);
    while (j < blocks_.size() && length + blocks_[j].length <= most && words + wordCount(blocks_[j]) <= mostWords) {
      length += blocks_[j].length;
      words += wordCount(blocks_[j]);
      ++j;
    }
    const bool anyWord = words > 0;
    if (j == i + 1) {
      merged.push_back(std::move(blocks_[i]));
    } else {
      Block group{blocks_[i].first, blocks_[j - 1].first + blocks_[j - 1].count - blocks_[i].first, length};
      if (anyWord) {
        group.spelled = true;
        group.bytes.reserve(length);
        group.words.reserve(words);
        for (std::size_t k = i; k < j; ++k) {
          const std::size_t base = group.bytes.size();
          if (!blocks_[k].spelled) {
            group.bytes.append(separators_, blocks_[k].length);
            continue;
          }
          group.bytes += blocks_[k].bytes;
          for (const Word& w : blocks_[k].words) {
            group.words.push_back(Word{w.slot, w.offset + base, w.length});
          }
        }
        indexSlots(group);
      }
      merged.push_back(std::move(group));
    }
    i = j;
  }
  blocks_ = std::move(merged);
  ++merges_;
}

// Makes the shared separators at least length bytes (an even number).
void KeyTable::growSeparators(std::size_t length) {
  if (length <= separatorsLength_) return;
  if (length <= kSeparators.size()) {
    separators_ = kSeparators.data();
    separatorsLength_ = kSeparators.size();
    return;
  }
  std::vector<char> run(length);
  for (std::size_t i = 0; i < length; i += kSeparator.size()) std::memcpy(&run[i], kSeparator.data(), kSeparator.size());
  ownSeparators_ = std::move(run);
  separators_ = ownSeparators_.data();
  separatorsLength_ = length;
}

void KeyTable::makePieces() {
  pieces_.clear();
  for (const Block& block : blocks_) {
    // A free stretch is never longer than the block it was first part of,
    // and the separators were made as long as blocks could be then.
    assert(block.spelled || block.length <= separatorsLength_);
    pieces_.push_back(block.spelled ? std::string_view(block.bytes)
                                    : std::string_view(separators_, block.length));
  }
}

bool createKeyTable(KeyTable& keys, std::int32_t M) { return keys.create(M); }
