#include "key_table.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <utility>

namespace {

constexpr std::string_view kSeparator = ", ";

// Fills bytes, of even length, with separators from its first from bytes on.
void fillSeparators(std::vector<char>& bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); i += kSeparator.size()) {
    bytes[i] = kSeparator[0];
    bytes[i + 1] = kSeparator[1];
  }
}

}  // namespace

bool KeyTable::create(std::int32_t M, const BlockLimits& limits) {
  assert(M >= 1);
  assert(limits.maxBlocks > 2 * limits.lineShare + 1 && limits.window >= kSeparator.size());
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
      table.blocks_.push_back(Block{first, count, kSeparator.size() * static_cast<std::size_t>(count), nullptr});
    }
    table.makePieces();
    // Every member keeps its heap storage, and so the pieces, when moved.
    *this = std::move(table);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::string_view KeyTable::word(std::int32_t slot) const {
  assert(slot >= 0 && slot < size_);
  const Block& block = blocks_[blockAt(slot)];
  if (!block.spelled) return {};
  const std::vector<Word>& words = block.spelled->words;
  const auto found = std::lower_bound(words.begin(), words.end(), slot,
                                      [](const Word& w, std::int64_t s) { return w.slot < s; });
  if (found == words.end() || found->slot != slot) return {};
  return std::string_view(block.spelled->bytes).substr(found->offset, found->length);
}

void KeyTable::store(std::int32_t slot, std::string_view word) {
  assert(!word.empty());
  const std::string_view held = this->word(slot);
  assert(held.empty() || held == word);
  if (!held.empty()) return;

  std::size_t at = blockAt(slot);
  if (!blocks_[at].spelled) {
    if (blocks_[at].length > limits_.window) at = carveWindow(at, slot, word.size());
    spellOut(blocks_[at]);
  }
  Block& block = blocks_[at];
  Spelled& spelled = *block.spelled;
  const auto next = std::lower_bound(spelled.words.begin(), spelled.words.end(), std::int64_t{slot},
                                     [](const Word& w, std::int64_t s) { return w.slot < s; });
  std::size_t offset = kSeparator.size() * static_cast<std::size_t>(slot - block.first);
  if (next != spelled.words.begin()) {
    const Word& before = *(next - 1);
    offset = before.offset + before.length + kSeparator.size() * static_cast<std::size_t>(slot - before.slot);
  }
  spelled.bytes.insert(offset, word);
  for (auto later = next; later != spelled.words.end(); ++later) later->offset += word.size();
  spelled.words.insert(next, Word{slot, offset, word.size()});
  block.length += word.size();
  length_ += word.size();

  if (block.length > limit() && block.count > 1) split(at, slot);
  if (blocks_.size() > limits_.maxBlocks) coalesce();
  makePieces();
}

std::size_t KeyTable::limit() const {
  const std::uint64_t share = (length_ + limits_.lineShare - 1) / limits_.lineShare;
  return static_cast<std::size_t>(std::max<std::uint64_t>(limits_.leastLimit, share));
}

std::size_t KeyTable::blockAt(std::int64_t slot) const {
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), slot,
                                      [](std::int64_t s, const Block& b) { return s < b.first; });
  return static_cast<std::size_t>(after - blocks_.begin()) - 1;
}

// Cuts the free block at `at` into free blocks around a free one of a few
// slots that holds slot, or of slot alone if a word of wordLength would take
// those few past the limit; returns that one's index.
std::size_t KeyTable::carveWindow(std::size_t at, std::int64_t slot, std::size_t wordLength) {
  const Block whole{blocks_[at].first, blocks_[at].count, blocks_[at].length, nullptr};
  auto width = static_cast<std::int64_t>(limits_.window / kSeparator.size());
  if (limits_.window + wordLength > limit()) width = 1;
  const std::int64_t start = whole.first + (slot - whole.first) / width * width;
  const std::int64_t end = std::min(start + width, whole.first + whole.count);
  std::vector<Block> parts;
  for (const auto& [first, last] : {std::pair{whole.first, start}, std::pair{start, end},
                                    std::pair{end, whole.first + whole.count}}) {
    if (first == last) continue;
    parts.push_back(Block{first, last - first, kSeparator.size() * static_cast<std::size_t>(last - first), nullptr});
  }
  const std::size_t window = at + (start > whole.first ? 1 : 0);
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at));
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(parts.begin()),
                 std::make_move_iterator(parts.end()));
  return window;
}

void KeyTable::spellOut(Block& block) const {
  auto spelled = std::make_unique<Spelled>();
  spelled->bytes.assign(separators_.data(), block.length);
  block.spelled = std::move(spelled);
}

// Splits the block at `at`, which a store into slot took past the limit, so
// that every piece is within the limit or one slot.
void KeyTable::split(std::size_t at, std::int64_t slot) {
  Block& block = blocks_[at];
  const std::vector<Word>& words = block.spelled->words;
  // Where a slot starts in the block's bytes.
  auto offsetOf = [&](std::int64_t s) {
    const auto next = std::lower_bound(words.begin(), words.end(), s,
                                       [](const Word& w, std::int64_t v) { return w.slot < v; });
    if (next == words.begin()) return kSeparator.size() * static_cast<std::size_t>(s - block.first);
    const Word& before = *(next - 1);
    return before.offset + before.length + kSeparator.size() * static_cast<std::size_t>(s - before.slot);
  };
  // The first slot that starts at or past the middle, by bisection.
  const std::int64_t end = block.first + block.count;
  std::int64_t low = block.first + 1, high = end - 1;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    if (offsetOf(middle) >= block.length / 2) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  std::vector<std::int64_t> cuts{block.first, low, end};
  const std::size_t middleOffset = offsetOf(low);
  if (std::max(middleOffset, block.length - middleOffset) > limit()) {
    // The stored word is long: before it, it, after it. The other two were
    // one block within the limit before the store.
    cuts = {block.first};
    if (slot > block.first) cuts.push_back(slot);
    if (slot + 1 < end) cuts.push_back(slot + 1);
    cuts.push_back(end);
  }

  std::vector<Block> parts;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::int64_t first = cuts[i], last = cuts[i + 1];
    const std::size_t from = offsetOf(first), to = last == end ? block.length : offsetOf(last);
    Block part{first, last - first, to - from, nullptr};
    auto wordsFrom = std::lower_bound(words.begin(), words.end(), first,
                                      [](const Word& w, std::int64_t v) { return w.slot < v; });
    auto wordsTo = std::lower_bound(wordsFrom, words.end(), last,
                                    [](const Word& w, std::int64_t v) { return w.slot < v; });
    if (wordsFrom != wordsTo) {
      part.spelled = std::make_unique<Spelled>();
      part.spelled->bytes.assign(block.spelled->bytes, from, to - from);
      for (auto w = wordsFrom; w != wordsTo; ++w) part.spelled->words.push_back(Word{w->slot, w->offset - from, w->length});
    }
    parts.push_back(std::move(part));
  }
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at));
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(parts.begin()),
                 std::make_move_iterator(parts.end()));
}

// Merges neighbours from the left while their sum stays within the limit.
void KeyTable::coalesce() {
  const std::size_t most = limit();
  growSeparators(std::min<std::size_t>(most / kSeparator.size(), static_cast<std::size_t>(size_)) *
                 kSeparator.size());
  std::vector<Block> merged;
  for (std::size_t i = 0; i < blocks_.size();) {
    std::size_t j = i + 1, length = blocks_[i].length;
    bool anyWord = blocks_[i].spelled != nullptr;
    while (j < blocks_.size() && length + blocks_[j].length <= most) {
      length += blocks_[j].length;
      anyWord = anyWord || blocks_[j].spelled != nullptr;
      ++j;
    }
    if (j == i + 1) {
      merged.push_back(std::move(blocks_[i]));
    } else {
      Block group{blocks_[i].first, blocks_[j - 1].first + blocks_[j - 1].count - blocks_[i].first, length, nullptr};
      if (anyWord) {
        group.spelled = std::make_unique<Spelled>();
        group.spelled->bytes.reserve(length);
        for (std::size_t k = i; k < j; ++k) {
          const std::size_t base = group.spelled->bytes.size();
          if (!blocks_[k].spelled) {
            group.spelled->bytes.append(separators_.data(), blocks_[k].length);
            continue;
          }
          group.spelled->bytes += blocks_[k].spelled->bytes;
          for (const Word& w : blocks_[k].spelled->words) {
            group.spelled->words.push_back(Word{w.slot, w.offset + base, w.length});
          }
        }
      }
      merged.push_back(std::move(group));
    }
    i = j;
  }
  blocks_ = std::move(merged);
}

// Makes the shared separators at least length bytes (an even number).
void KeyTable::growSeparators(std::size_t length) {
  if (separators_.size() >= length) return;
  const std::size_t from = separators_.size();
  separators_.resize(length);
  fillSeparators(separators_, from);
}

void KeyTable::makePieces() {
  pieces_.clear();
  for (const Block& block : blocks_) {
    pieces_.push_back(block.spelled ? std::string_view(block.spelled->bytes)
                                    : std::string_view(separators_.data(), block.length));
  }
}

bool createKeyTable(KeyTable& keys, std::int32_t M) { return keys.create(M); }
