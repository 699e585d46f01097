#include "transcript_reader.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dialogue_texts.h"
#include "hash.h"
#include "load_factor.h"
#include "quote.h"

namespace {

// How much of a word an error quotes.
constexpr std::size_t kQuoted = TranscriptInput::kQuoted;

// The key table rebuilt from the stores: for each taken slot, the index of its
// word. Slots are looked up densely for tables up to kDenseLimit slots and
// through a hash map beyond; the taken slots are also kept in order, for
// walking the listing.
class Table {
 public:
  static constexpr std::int32_t kDenseLimit = std::int32_t{1} << 22;
  static constexpr std::int32_t kEmpty = -1;

  explicit Table(std::int32_t M) : M_(M) {
    if (M <= kDenseLimit) dense_.assign(static_cast<std::size_t>(M), kEmpty);
  }

  std::int32_t size() const { return M_; }

  // The word index in slot, or kEmpty.
  std::int32_t at(std::int32_t slot) const {
    if (!dense_.empty()) return dense_[static_cast<std::size_t>(slot)];
    const auto found = sparse_.find(slot);
    return found == sparse_.end() ? kEmpty : found->second;
  }

  // Stores word in slot; returns the slot's place among the taken slots, or
  // -1 when it held the word already. The sorted vector grows by a move of
  // at most all taken slots, less than the listing line the store is
  // followed by, and walks at the speed of memory where a tree would chase
  // a pointer a slot.
  // REQUIRES: slot is empty or already holds word.
  std::ptrdiff_t store(std::int32_t slot, std::int32_t word) {
    if (at(slot) != kEmpty) return -1;
    if (!dense_.empty()) {
      dense_[static_cast<std::size_t>(slot)] = word;
    } else {
      sparse_.emplace(slot, word);
    }
    const auto place = std::lower_bound(taken_.begin(), taken_.end(), slot);
    const std::ptrdiff_t index = place - taken_.begin();
    taken_.insert(place, slot);
    return index;
  }

  // The taken slots in increasing order.
  const std::vector<std::int32_t>& taken() const { return taken_; }

 private:
  std::int32_t M_;
  std::vector<std::int32_t> dense_;
  std::unordered_map<std::int32_t, std::int32_t> sparse_;
  std::vector<std::int32_t> taken_;
};

// The transcript breaks the rules at a line already passed.
[[noreturn]] void failAt(std::uint64_t line, const std::string& expected, const std::string& found) {
  throw TranscriptError(line, expected, found);
}

// A listing is kept whole, to be compared in one piece, while its pieces (a
// word and its separator, or a run of free slots) average at most this many
// bytes: shorter pieces cost more to compare one by one than the bytes
// themselves. So the listing costs at most this many bytes a taken slot: a
// session of a few long words never has theirs copied.
constexpr std::size_t kKeptBytesPerPiece = 64;
// ... and while it is no longer than this.
constexpr std::size_t kKeptListingLimit = std::size_t{64} << 20;

// A run of free slots' separators, for comparing long runs in pieces.
constexpr std::int32_t kSeparatorRunSlots = 4096;
std::string_view separatorRun() {
  static const std::string run = [] {
    std::string slots;
    for (std::int32_t i = 0; i < kSeparatorRunSlots; ++i) slots += texts::kSeparator;
    return slots;
  }();
  return run;
}

std::string decimal(std::int64_t n) { return std::to_string(n); }

// A word as an error names it: whole when short, else its first bytes and
// its length, so that a message stays one readable line whatever the word.
std::string shortWord(const std::string& word) {
  if (word.size() <= kQuoted) return word;
  return word.substr(0, kQuoted - 16) + "[... " +
         decimal(static_cast<std::int64_t>(word.size())) + " bytes]";
}

// The listing line of table from the byte `skip` of slot `slot` on, as far as
// an error quotes it.
std::string listingFrom(const Table& table, const std::vector<std::string>& words,
                        std::int32_t slot, std::size_t skip) {
  std::string text;
  for (std::int32_t i = slot; i < table.size() && text.size() < kQuoted + skip; ++i) {
    const std::int32_t word = table.at(i);
    if (word != Table::kEmpty) text += words[static_cast<std::size_t>(word)];
    text += texts::kSeparator;
  }
  if (text.size() < kQuoted + skip) text += '\n';
  return text.substr(std::min(skip, text.size()), kQuoted);
}

class Reader {
 public:
  Reader(std::FILE* file, const std::string& name, std::uint64_t total, ProgressFunction progress)
      : in_(file, name, total, progress) {}

  Session read() {
    try {
      readAll();
    } catch (const TranscriptCut&) {
      session_.ending = Ending::cut;
    }
    session_.bytes = in_.offset();
    session_.lines = in_.line() - 1;
    return std::move(session_);
  }

 private:
  void readAll() {
    // Every transcript starts with the banner, so an empty input is none:
    // most likely the program before this one in a pipeline failed.
    if (in_.atEnd()) failAt(1, quote(texts::kBanner), "an empty input");
    in_.expect(texts::kBanner);
    if (!sizeDialogue()) return;
    table_ = std::make_unique<Table>(session_.M);
    for (;;) {
      if (in_.atEnd()) return;  // cut between steps
      session_.cutInStep = true;
      in_.expect(texts::kKeyPrompt);
      if (in_.which({texts::kHashed, texts::kInputEnded}) == 1) {
        in_.expect(texts::kInputEnded);
        finish(Ending::inputEnded);
        return;
      }
      if (!step()) {
        finish(Ending::aborted);
        return;
      }
      session_.cutInStep = false;
    }
  }

  // The replies to the size prompt up to the first key-word prompt; false
  // when the session ends before a table is made.
  bool sizeDialogue() {
    for (;;) {
      in_.expect(texts::kSizePrompt);
      const std::size_t reply = in_.which({texts::kRange, texts::kBadSize, texts::kNoSize});
      if (reply == 2) {
        in_.expect(texts::kNoSize);
        finish(Ending::noTableSize);
        return false;
      }
      if (reply == 1) {
        in_.expect(texts::kBadSize);
        retry({SizeRetry::badSize, 0});
        continue;
      }
      // The line as it should go on is quoted from before the match: what
      // of it agreed is in the input's quote.
      const std::string lineSoFar = in_.linePrefix();
      if (in_.match(texts::kRange) < texts::kRange.size()) {
        in_.fail(quote(lineSoFar + std::string(texts::kRange) + "N") + " or " + quote(texts::kBadSize));
      }
      const std::int64_t last = in_.number(INT32_MAX - 1, "the largest slot number, 0 to 2147483646");
      in_.expect("\n");
      session_.M = static_cast<std::int32_t>(last + 1);
      if (in_.atEnd()) return false;
      if (in_.which({texts::kKeyPrompt, texts::kNoMemory}) == 1) {
        // No table after all, even if the transcript stops inside this line.
        const std::int32_t size = session_.M;
        session_.M = 0;
        in_.expect(std::string(texts::kNoMemory) + decimal(size) + std::string(texts::kNoMemoryEnd));
        retry({SizeRetry::noMemory, size});
        continue;
      }
      return true;
    }
  }

  void retry(SizeRetry what) {
    if (session_.retries.size() < kKeptRetries) session_.retries.push_back(what);
    ++session_.retryCount;
  }

  // After the ending's last text nothing may follow.
  void finish(Ending ending) {
    if (!in_.atEnd()) in_.fail("the end of the transcript");
    session_.ending = ending;
  }

  // One step after its prompt; false for the abort.
  bool step() {
    const Table& table = *table_;
    const std::int32_t M = table.size();
    in_.expect(texts::kHashed);
    const std::uint64_t hashLine = in_.line();
    const std::int32_t home = static_cast<std::int32_t>(
        in_.number(M - 1, "a slot number from 0 to " + decimal(M - 1)));
    in_.expect("\n");

    // The word comes first on either form of the next line; with it the hash
    // can be checked before the form is.
    const std::int32_t held = table.at(home);
    const bool collisionLine = in_.which({texts::kStoring, texts::kCollision}) == 1;
    const std::string_view form = collisionLine ? texts::kCollision : texts::kStoring;
    in_.expect(form);
    const std::uint64_t formLine = in_.line();
    in_.word(word_);
    const std::int32_t hash = myHash(word_, M);
    if (hash != home) {
      // The hash line and the word disagree, and either may be what was
      // edited: when the rest of the word's line agrees with the hash line,
      // the word is the odd one out.
      if (restOfLineAgrees(collisionLine, held, home)) {
        failAt(formLine,
                      "a key word that hashes to " + decimal(home) + " in " + decimal(M) + " slots",
                      quote(std::string(form) + shortWord(word_)) + ", which hashes to " + decimal(hash));
      }
      failAt(hashLine,
                    quote(std::string(texts::kHashed) + decimal(hash)) + " (the hash of " +
                        quote(shortWord(word_)) + " in " + decimal(M) + " slots)",
                    quote(std::string(texts::kHashed) + decimal(home)));
    }
    if (collisionLine != (held != Table::kEmpty)) {
      const std::string wanted =
          held == Table::kEmpty
              ? std::string(texts::kStoring) + shortWord(word_) + std::string(texts::kAtLocation) + decimal(home)
              : std::string(texts::kCollision) + shortWord(word_) + std::string(texts::kCollidesWith) +
                    shortWord(session_.words[static_cast<std::size_t>(held)]);
      failAt(formLine, quote(wanted) + " (slot " + decimal(home) + (held == Table::kEmpty ? " is free)" : " is taken)"),
                    quote(std::string(form) + shortWord(word_) + "..."));
    }
    const std::int32_t word = wordIndex();
    const std::string& text = session_.words[static_cast<std::size_t>(word)];

    std::int32_t slot = home;
    std::int32_t probes = 0;
    if (held == Table::kEmpty) {
      expectLine(texts::kAtLocation, home);
    } else {
      // In pieces: the word held may be long, and is not copied.
      in_.expect(texts::kCollidesWith);
      in_.expect(session_.words[static_cast<std::size_t>(held)]);
      in_.expect("\n");
      in_.expect(texts::kStartProbing);
      for (std::int32_t collisions = 1;; ++collisions) {
        const std::int32_t there = table.at(slot);
        if (there == Table::kEmpty || there == word) break;
        expectLine(texts::kProbe, collisions, texts::kProbeEnd);
        // In 64 bits: home + offset can pass 2^31 - 1 in a table of more than 2^30 slots.
        slot = static_cast<std::int32_t>((std::int64_t{home} + kProbeStep * collisions % M) % M);
        expectLine(texts::kLocation, slot);
        probes = collisions;
        if (collisions + 1 == kCollisionLimit) {
          in_.expect(texts::kAbort);
          in_.expect(text);
          in_.expect(texts::kAbortEnd);
          session_.steps.push_back({word, home, probes});
          return false;
        }
      }
      in_.expect(texts::kSucceeded);
      in_.expect(text);
      expectLine(texts::kAtLocation, slot);
    }
    const std::ptrdiff_t place = table_->store(slot, word);
    if (place >= 0) keepListing(slot, place, text);
    listing();
    bucketsUsed_ += 1.0f;
    loadFactorLine();
    session_.steps.push_back({word, home, probes});
    return true;
  }

  // The index of the word just read, which joins the words when new. Words
  // are kept once, in session_.words; the index holds only their hashes, so
  // a long word costs its length once and not again for each copy.
  std::int32_t wordIndex() {
    const std::size_t key = std::hash<std::string_view>{}(word_);
    const auto [first, last] = index_.equal_range(key);
    for (auto it = first; it != last; ++it) {
      if (session_.words[static_cast<std::size_t>(it->second)] == word_) return it->second;
    }
    const auto index = static_cast<std::int32_t>(session_.words.size());
    index_.emplace(key, index);
    session_.words.push_back(std::move(word_));
    word_ = std::string();
    // A long word grew by doubling as it was read: what it holds is kept,
    // not the room it grew into.
    std::string& kept = session_.words.back();
    if (kept.capacity() - kept.size() > (std::size_t{1} << 20)) kept.shrink_to_fit();
    return index;
  }

  // After a hash line that disagrees with the word on the next line: true
  // when the rest of that line is what the hash line's slot makes it (the
  // slot itself on a store, the word it holds on a collision).
  bool restOfLineAgrees(bool collisionLine, std::int32_t held, std::int32_t home) {
    try {
      if (!collisionLine) {
        const std::string rest = std::string(texts::kAtLocation) + decimal(home) + "\n";
        return in_.match(rest) == rest.size();
      }
      if (held == Table::kEmpty) return false;
      const std::string& heldWord = session_.words[static_cast<std::size_t>(held)];
      return in_.match(texts::kCollidesWith) == texts::kCollidesWith.size() &&
             in_.match(heldWord) == heldWord.size() && in_.match("\n") == 1;
    } catch (const TranscriptCut&) {
      return false;  // cut inside the line: nothing more to go by
    }
  }

  // Expects text, then n in decimal, then end (a line break unless given).
  void expectLine(std::string_view text, std::int64_t n, std::string_view end = "\n") {
    line_.assign(text);
    char digits[24];
    const auto done = std::to_chars(digits, digits + sizeof digits, n);
    line_.append(digits, done.ptr);
    line_ += end;
    in_.expect(line_);
  }

  // Keeps the listing whole after a store into a free slot, the place-th
  // taken one, while it is worth keeping (see kKeptBytesPerPiece), and lets
  // it go for good once it is too long.
  void keepListing(std::int32_t slot, std::ptrdiff_t place, const std::string& text) {
    const Table& table = *table_;
    wordBytes_ += text.size();
    // 64 bits: on a 32-bit system a listing passes 4 GiB.
    const std::uint64_t bytes = 2 * static_cast<std::uint64_t>(table.size()) + wordBytes_;
    if (bytes > kKeptListingLimit) {
      kept_ = std::string();
      keptLengths_ = std::vector<std::uint32_t>();
      keeping_ = false;
      return;
    }
    if (keeping_) {
      // The free slot's separator was there already: its word goes in front.
      const auto before = keptLengths_.begin() + place;
      const std::size_t at = 2 * static_cast<std::size_t>(slot) +
                             std::accumulate(keptLengths_.begin(), before, std::size_t{0});
      keptLengths_.insert(before, static_cast<std::uint32_t>(text.size()));
      kept_.insert(at, text);
      return;
    }
    if (bytes > kKeptBytesPerPiece * table.taken().size()) return;
    kept_.reserve(static_cast<std::size_t>(bytes + bytes / 4));
    keptLengths_.reserve(table.taken().size());
    std::int32_t next = 0;  // the first slot not yet in kept_
    for (const std::int32_t at : table.taken()) {
      appendSeparators(kept_, at - next);
      const std::string& word = session_.words[static_cast<std::size_t>(table.at(at))];
      kept_ += word;
      kept_ += texts::kSeparator;
      keptLengths_.push_back(static_cast<std::uint32_t>(word.size()));
      next = at + 1;
    }
    appendSeparators(kept_, table.size() - next);
    keeping_ = true;
  }

  static void appendSeparators(std::string& to, std::int32_t n) {
    for (; n > 0; n -= kSeparatorRunSlots) {
      to.append(separatorRun().substr(0, 2 * static_cast<std::size_t>(std::min(n, kSeparatorRunSlots))));
    }
  }

  // The listing line, compared with the table: in one piece when it is
  // kept, else run by run without being built.
  void listing() {
    const Table& table = *table_;
    if (keeping_) {
      const std::size_t same = in_.matchInLine(kept_);
      if (same < kept_.size()) listingFailureAt(same);
    } else {
      std::int32_t slot = 0;  // the first slot not yet matched
      auto empties = [&](std::int32_t until) {
        while (slot < until) {
          const std::int32_t n = std::min(until - slot, kSeparatorRunSlots);
          const std::size_t bytes = 2 * static_cast<std::size_t>(n);
          const std::size_t same = in_.matchInLine(separatorRun().substr(0, bytes));
          if (same < bytes) listingFailure(slot + static_cast<std::int32_t>(same / 2), same % 2);
          slot += n;
        }
      };
      // Only the taken slots are visited, and the runs of free slots between
      // them compared whole.
      for (const std::int32_t at : table.taken()) {
        empties(at);
        const std::string& text = session_.words[static_cast<std::size_t>(table.at(at))];
        const std::size_t same = in_.matchInLine(text);
        if (same < text.size()) listingFailure(at, same);
        const std::size_t separator = in_.matchInLine(texts::kSeparator);
        if (separator < texts::kSeparator.size()) listingFailure(at, text.size() + separator);
        slot = at + 1;
      }
      empties(table.size());
    }
    if (in_.match("\n") == 0) listingFailure(table.size(), 0);
  }

  // listingFailure() for the byte `offset` of the kept listing: in the slot
  // whose word and separator, or separator alone, hold it.
  [[noreturn]] void listingFailureAt(std::size_t offset) {
    const Table& table = *table_;
    std::size_t start = 0;  // where the slot `next` begins in the listing
    std::int32_t next = 0;
    for (const std::int32_t at : table.taken()) {
      const std::size_t free = 2 * static_cast<std::size_t>(at - next);
      if (offset < start + free) break;
      start += free;
      const std::size_t piece = session_.words[static_cast<std::size_t>(table.at(at))].size() + 2;
      if (offset < start + piece) listingFailure(at, offset - start);
      start += piece;
      next = at + 1;
    }
    listingFailure(next + static_cast<std::int32_t>((offset - start) / 2), (offset - start) % 2);
  }

  [[noreturn]] void listingFailure(std::int32_t slot, std::size_t skip) {
    std::string expected =
        quote(in_.linePrefix() + listingFrom(*table_, session_.words, slot, skip));
    if (slot < table_->size()) {
      const std::int32_t word = table_->at(slot);
      expected += " (slot " + decimal(slot) +
                  (word == Table::kEmpty
                       ? std::string(" empty")
                       : " holding " + quote(shortWord(session_.words[static_cast<std::size_t>(word)]))) +
                  " in the table listing)";
    } else {
      expected += " (the end of the table listing)";
    }
    in_.fail(expected);
  }

  void loadFactorLine() {
    line_.assign(texts::kLoadFactor);
    line_ += generalText(loadFactor(bucketsUsed_, table_->size()));
    line_ += '\n';
    in_.expect(line_);
  }

  TranscriptInput in_;
  Session session_;
  std::unique_ptr<Table> table_;
  std::unordered_multimap<std::size_t, std::int32_t> index_;  // a word's hash -> its index
  float bucketsUsed_ = 0;
  std::string word_;
  std::string line_;
  // The listing line as the table makes it, without its line break, while
  // keeping_; the lengths of the words in it, slot by slot.
  std::string kept_;
  std::vector<std::uint32_t> keptLengths_;
  bool keeping_ = false;
  std::uint64_t wordBytes_ = 0;  // the bytes of the words in the table
};

}  // namespace

Session readTranscript(std::FILE* input, const std::string& name, std::uint64_t totalBytes,
                       ProgressFunction progress) {
  return Reader(input, name, totalBytes, progress).read();
}
