// A transcript as a stream of bytes: a read position, the number of the line
// it is in, and the means to match what the dialogue's rules expect against
// what is there. Reads in blocks, so a transcript of any size costs one block
// of memory; a few bytes before the read position are kept when the block
// moves on, so that an error can quote the start of its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The transcript stops here. Thrown from inside a match and caught where the
// session is put together, since a transcript cut at any byte is no error.
struct TranscriptCut {};

// Progress of a long read, for a line on a terminal: bytes read so far and
// the total when it is known (0 otherwise).
using ProgressFunction = void (*)(std::uint64_t done, std::uint64_t total);

class TranscriptInput {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  // How far ahead which() and an error's quote look, at most; no block is
  // smaller.
  static constexpr std::size_t kLookAhead = 128;
  // How much of the expected and the found text an error quotes.
  static constexpr std::size_t kQuoted = 48;

  // Reads from file, named `name` in a SystemError, whose size is total
  // bytes (0: not known), calling progress now and then when given.
  // REQUIRES: file is open for reading in binary mode.
  TranscriptInput(std::FILE* file, std::string name, std::uint64_t total = 0,
                  ProgressFunction progress = nullptr, std::size_t blockSize = kBlockSize);

  std::uint64_t line() const { return line_; }  // from 1
  std::uint64_t offset() const { return base_ + pos_; }

  // True when every byte has been read.
  bool atEnd() { return pos_ == end_ && !refill(); }

  // Which of alternatives the bytes ahead are, without consuming any: the
  // one they hold whole, the longest such when there are more; else the one
  // they agree with longest; the first of a tie. So texts may share any
  // beginning: what is ahead decides, not a first byte.
  // Throws TranscriptCut when nothing is left.
  // REQUIRES: alternatives is not empty; none is longer than kLookAhead.
  std::size_t which(std::initializer_list<std::string_view> alternatives);

  // Consumes the bytes that agree with expected, up to all of them; returns
  // how many agreed. Throws TranscriptCut when the input ends first.
  std::size_t match(std::string_view expected);

  // match() for bytes with no line break in them, quick when they are all
  // in the block already: a listing is made of many such pieces, or of one
  // long one, whose bytes need no look for line breaks.
  // REQUIRES: expected holds no line break.
  std::size_t matchInLine(std::string_view expected) {
    if (end_ - pos_ >= expected.size() && sameBytes(buffer_.data() + pos_, expected.data(), expected.size())) {
      pos_ += expected.size();
      return expected.size();
    }
    return matchAcrossBlocks(expected);
  }

  // Consumes expected, or throws TranscriptError quoting both sides.
  void expect(std::string_view expected);

  // Consumes a key word into `into`: one or more bytes up to a blank, none
  // of them white space. Throws TranscriptError for no word or a word ended
  // by other white space, TranscriptCut at the end.
  void word(std::string& into);

  // Consumes a number in plain decimal from 0 to max, without leading
  // zeros, or throws TranscriptError naming what was wanted.
  // REQUIRES: 0 <= max <= INT32_MAX.
  std::int64_t number(std::int64_t max, const std::string& wanted);

  // Throws TranscriptError at the read position: expected is quoted already
  // or a description; what is found there is quoted from the input.
  [[noreturn]] void fail(const std::string& expected);

  // The bytes of this line before the read position, shortened to their
  // last few when long.
  std::string linePrefix() const;

  // The line so far and then rest, as far as an error quotes it, quoted.
  std::string quoteExpected(std::string_view rest) const;

 private:
  // The next byte, not consumed. Throws TranscriptCut at the end. Private:
  // a choice between texts is which()'s, by all that is ahead.
  unsigned char peek() {
    if (pos_ == end_ && !refill()) throw TranscriptCut{};
    return static_cast<unsigned char>(buffer_[pos_]);
  }

  // memcmp(a, b, n) == 0, inline for the short pieces of a listing, where
  // the call itself would cost more than the comparison.
  static bool sameBytes(const char* a, const char* b, std::size_t n);

  // matchInLine() block by block.
  std::size_t matchAcrossBlocks(std::string_view expected);
  // match() and matchAcrossBlocks(): block by block, counting the line
  // breaks matched when countBreaks.
  std::size_t matchBlocks(std::string_view expected, bool countBreaks);
  std::string quoteFound();
  void countLines(const char* bytes, std::size_t n);
  // Reads more input behind what is unread; false at the end. Throws
  // SystemError when reading fails.
  bool refill();
  // Makes at least n bytes past the read position available, or all that are left.
  // REQUIRES: n <= the block size.
  void ensureAhead(std::size_t n);

  std::FILE* file_;
  std::string name_;
  std::vector<char> buffer_;  // bytes kept behind, then a block
  std::size_t pos_ = 0;       // read position in buffer_
  std::size_t end_ = 0;       // end of the bytes in buffer_
  std::uint64_t base_ = 0;    // offset in the transcript of buffer_[0]
  std::uint64_t line_ = 1;
  std::uint64_t lineStart_ = 0;  // offset of the current line's first byte
  std::uint64_t read_ = 0;
  bool ended_ = false;
  std::uint64_t total_;
  ProgressFunction progress_;
  std::uint64_t nextProgress_;
};

inline bool TranscriptInput::sameBytes(const char* a, const char* b, std::size_t n) {
  if (n > 32) return std::memcmp(a, b, n) == 0;
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n > 0; ++a, ++b, --n) {
    if (*a != *b) return false;
  }
  return true;
}
