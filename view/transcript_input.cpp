/*
 * Walks a transcript from front to back through one buffer, matching expected texts and picking
 * out the words and numbers between them. Bytes from pos_ to end_ are loaded but not consumed, and
 * base_ plus an index gives the offset in the transcript; refill() loads more and keeps both in
 * step. which() only looks ahead, so a caller can choose a branch and then consume it with the
 * other methods. Running out of input there throws TranscriptCut, while a byte that does not fit
 * goes to fail(), which quotes the line so far.
 */
#include "transcript_input.h"

#include <algorithm>
#include <cerrno>

#include "dialogue_texts.h"
#include "quote.h"
#include "view_errors.h"

namespace {

// Bytes kept before the read position when the block moves on, so that an
// error can quote the start of the line it is in.
constexpr std::size_t kKeptBehind = 64;
constexpr std::uint64_t kProgressEvery = std::uint64_t{1} << 20;  // bytes between progress calls

// text up to its first line break past its first byte, and at most kQuoted bytes.
std::string_view lineOf(std::string_view text) {
  // The search starts at 1 so that a text opening with a line break still shows the line after it.
  const std::size_t newline = text.find('\n', 1);
  const std::size_t length = newline == std::string_view::npos ? text.size() : newline + 1;
  return text.substr(0, std::min(length, TranscriptInput::kQuoted));
}

}  // namespace

TranscriptInput::TranscriptInput(std::FILE* file, std::string name, std::uint64_t total,
                                 ProgressFunction progress, std::size_t blockSize)
    : file_(file),
      name_(std::move(name)),
      buffer_(kKeptBehind + std::max(blockSize, kLookAhead)),
      total_(total),
      progress_(progress),
      nextProgress_(kProgressEvery) {}

std::size_t TranscriptInput::which(std::initializer_list<std::string_view> alternatives) {
  std::size_t longest = 0;
  for (const std::string_view text : alternatives) longest = std::max(longest, text.size());
  ensureAhead(longest);
  // Only an empty rest is a cut here; a partial text still picks its best alternative.
  if (pos_ == end_) throw TranscriptCut{};
  const std::string_view ahead(buffer_.data() + pos_, std::min(end_ - pos_, longest));
  std::size_t chosen = 0, index = 0, chosenAgreed = 0;
  bool chosenWhole = false;
  for (const std::string_view text : alternatives) {
    const std::size_t n = std::min(text.size(), ahead.size());
    const auto agreed = static_cast<std::size_t>(
        std::mismatch(text.begin(), text.begin() + n, ahead.begin()).first - text.begin());
    const bool whole = agreed == text.size();
    // A whole match beats a longer partial one: for "abcx", "ab" wins over "abcd" although the
    // latter agrees for 3 bytes. Otherwise the longer agreement wins, and a tie keeps the earlier
    // alternative.
    if (index == 0 || whole > chosenWhole || (whole == chosenWhole && agreed > chosenAgreed)) {
      chosen = index;
      chosenWhole = whole;
      chosenAgreed = agreed;
    }
    ++index;
  }
  return chosen;
}

std::size_t TranscriptInput::match(std::string_view expected) { return matchBlocks(expected, true); }

// expected must hold no line break, or line_ and lineStart_ fall behind.
std::size_t TranscriptInput::matchAcrossBlocks(std::string_view expected) { return matchBlocks(expected, false); }

std::size_t TranscriptInput::matchBlocks(std::string_view expected, bool countBreaks) {
  std::size_t done = 0;
  while (done < expected.size()) {
    if (pos_ == end_ && !refill()) throw TranscriptCut{};
    const std::size_t n = std::min(expected.size() - done, end_ - pos_);
    const char* here = buffer_.data() + pos_;
    const char* want = expected.data() + done;
    std::size_t same = n;
    if (std::memcmp(here, want, n) != 0) {
      same = static_cast<std::size_t>(std::mismatch(here, here + n, want).first - here);
    }
    // What agreed is expected's own bytes: within a line, no line break to count.
    if (countBreaks) countLines(here, same);
    // Moves only after countLines(), which takes pos_ as the position of its first byte.
    pos_ += same;
    done += same;
    if (same < n) break;
  }
  return done;
}

void TranscriptInput::expect(std::string_view expected) {
  const std::size_t same = match(expected);
  // The part that agreed is already consumed, so linePrefix() supplies it and only the rest is
  // passed on.
  if (same < expected.size()) fail(quoteExpected(expected.substr(same)));
}

void TranscriptInput::word(std::string& into) {
  into.clear();
  for (;;) {
    if (pos_ == end_ && !refill()) throw TranscriptCut{};
    const char* here = buffer_.data() + pos_;
    const char* stop = here;
    const char* limit = buffer_.data() + end_;
    while (stop < limit && !isWhiteSpace(*stop)) ++stop;
    into.append(here, stop);
    pos_ += static_cast<std::size_t>(stop - here);
    if (stop < limit) {
      // The blank stays unread for the next match. "cat" followed by a line break fails here, as
      // does a blank with no word before it.
      if (*stop != ' ' || into.empty()) fail(into.empty() ? "a key word" : "a blank after the key word");
      return;
    }
  }
}

std::int64_t TranscriptInput::number(std::int64_t max, const std::string& wanted) {
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (;;) {
    const unsigned char c = peek();
    if (c < '0' || c > '9') break;
    // "0" alone passes, but "07" fails at the 7.
    if (digits == 1 && value == 0) fail(wanted);  // no leading zeros
    value = value * 10 + (c - '0');  // no overflow: value <= max < 2^31 before
    if (value > max) fail(wanted);
    ++digits;
    ++pos_;
  }
  if (digits == 0) fail(wanted);
  return value;
}

void TranscriptInput::fail(const std::string& expected) { throw TranscriptError(line_, expected, quoteFound()); }

std::string TranscriptInput::linePrefix() const {
  const std::uint64_t length = offset() - lineStart_;
  // refill() keeps kKeptBehind bytes behind pos_, so a line start this near is normally still in
  // the buffer.
  if (length <= kKeptBehind - 4 && lineStart_ >= base_) {
    return std::string(buffer_.data() + (lineStart_ - base_), length);
  }
  const std::size_t tail = std::min<std::size_t>(pos_, 24);
  return "..." + std::string(buffer_.data() + pos_ - tail, tail);
}

std::string TranscriptInput::quoteExpected(std::string_view rest) const {
  return quote(linePrefix() + std::string(lineOf(rest)));
}

std::string TranscriptInput::quoteFound() {
  const std::string prefix = linePrefix();
  if (pos_ == end_ && !refill()) return quote(prefix) + " and the end of the transcript";
  ensureAhead(kQuoted);
  const std::string_view ahead(buffer_.data() + pos_, std::min(end_ - pos_, kQuoted));
  return quote(prefix + std::string(lineOf(ahead)));
}

void TranscriptInput::countLines(const char* bytes, std::size_t n) {
  const char* end = bytes + n;
  for (const char* p = bytes; (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));) {
    ++p;
    ++line_;
    // With base_ 1000, pos_ 20 and a break at bytes[4], the next line starts at 1025.
    lineStart_ = base_ + pos_ + static_cast<std::size_t>(p - bytes);
  }
}

bool TranscriptInput::refill() {
  if (ended_) return false;
  if (end_ == buffer_.size()) {
    // With pos_ and end_ both 5000, 64 bytes move to the front, base_ grows by 4936 and pos_
    // becomes 64: the offset is unchanged, but pointers into the buffer must be taken again.
    const std::size_t keep = std::min(pos_, kKeptBehind);
    const std::size_t from = pos_ - keep;
    std::memmove(buffer_.data(), buffer_.data() + from, end_ - from);
    base_ += from;
    pos_ -= from;
    end_ -= from;
  }
  const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  if (got == 0) {
    if (std::ferror(file_)) throw SystemError::fromErrno(name_);
    ended_ = true;
    return false;
  }
  end_ += got;
  read_ += got;
  if (progress_ && read_ >= nextProgress_) {
    progress_(read_, total_);
    nextProgress_ = read_ + kProgressEvery;
  }
  return true;
}

// n must not exceed kLookAhead: the constructor leaves room for that much beyond the kept bytes,
// and a full buffer would make refill() read zero bytes and take it for the end.
void TranscriptInput::ensureAhead(std::size_t n) {
  while (end_ - pos_ < n && refill()) {
  }
}
