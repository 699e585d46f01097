#include "console.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console_platform.h"
#include "dialogue_texts.h"
#include "exit_status.h"
#include "input_map.h"
#include "load_factor.h"

namespace {

// Lines up to this long are copied into the pending buffer; longer ones are
// handed to the system where they lie.
constexpr std::size_t kCopyLimit = 4096;
// A line of more pieces than one call of the system takes is joined into
// one write when it is no longer than this.
constexpr std::size_t kJoinLimit = 64 * 1024;
// A word that goes on past this many bytes read is mapped from the input
// file, when the input is one, rather than read on (input_map.h).
constexpr std::size_t kMapAfter = std::size_t{1} << 20;

constexpr int kStandardError = 2;

// Everything the console keeps between calls.
struct Console {
  int inputFd = 0;
  int outputFd = 1;
  std::string pending;
  // The long words put by putView(): where in pending each goes, in order.
  struct View {
    std::size_t at;
    std::string_view bytes;
  };
  std::vector<View> views;
  // Kept between calls, so that writing a line of many pieces allocates nothing.
  std::vector<std::string_view> lineParts;

  std::array<char, 1 << 16> inputBlock;
  std::size_t inputPos = 0;
  std::size_t inputLen = 0;
  bool inputEnded = false;
  bool inputFailed = false;
};

Console consoleOn(int inputFd, int outputFd) {
  console_platform::prepareDescriptor(inputFd);
  console_platform::prepareDescriptor(outputFd);
  console_platform::prepareDescriptor(kStandardError);
  Console fresh;
  fresh.inputFd = inputFd;
  fresh.outputFd = outputFd;
  // A line holds at most two words, so putting them never allocates: running
  // out of memory cannot strike in the middle of a line.
  fresh.views.reserve(2);
  return fresh;
}

Console console = consoleOn(0, 1);

// Writes "hashprobe: WHAT error: " and the system's reason for err on
// standard error, best effort: it is all that is left to report on.
void reportFailure(const char* what, int err) {
  std::string message = "hashprobe: ";
  message += what;
  message += " error: ";
  message += std::strerror(err);
  message += '\n';
  std::string_view piece = message;
  console_platform::writePieces(kStandardError, &piece, 1);
}

// A mapped long word's file lost bytes of it: its bytes are not the ones
// read, so nothing more of them may be told.
[[noreturn]] void endForShrunkInput() {
  std::string_view piece = "hashprobe: read error: the input file shrank while it was read\n";
  console_platform::writePieces(kStandardError, &piece, 1);
  std::_Exit(kFailed);
}

// The pieces in order, or the end of the process when they cannot be written.
void writeAll(std::string_view* pieces, std::size_t count) {
  if (input_map::shrank()) endForShrunkInput();
  if (const int err = console_platform::writePieces(console.outputFd, pieces, count); err != 0) {
    // The system reads a mapped word itself, and fails where its file lost bytes.
    if (err == EFAULT && input_map::anyLive()) endForShrunkInput();
    reportFailure("write", err);
    std::_Exit(kFailed);
  }
}

// Appends to parts the first through bytes of the pending output and the
// first views of it, as pieces: pending's bytes with the long words where
// they go.
void gatherPending(std::vector<std::string_view>& parts, std::size_t through, std::size_t views) {
  const Console& c = console;
  const std::string_view pending = std::string_view(c.pending).substr(0, through);
  std::size_t from = 0;
  for (std::size_t i = 0; i < views; ++i) {
    const Console::View& view = c.views[i];
    parts.push_back(pending.substr(from, view.at - from));
    parts.push_back(view.bytes);
    from = view.at;
  }
  parts.push_back(pending.substr(from));
}

// Writes what gatherPending() takes, in one write, and empties the pending
// output.
void writePending(std::size_t through, std::size_t views) {
  Console& c = console;
  if (views == 0) {
    std::string_view bytes = std::string_view(c.pending).substr(0, through);
    writeAll(&bytes, 1);
  } else {
    c.lineParts.clear();
    gatherPending(c.lineParts, through, views);
    writeAll(c.lineParts.data(), c.lineParts.size());
  }
  c.pending.clear();
  c.views.clear();
}

// Makes at least one unread byte available; false at the end or on failure.
bool refill() {
  Console& c = console;
  if (c.inputPos < c.inputLen) return true;
  if (c.inputEnded || c.inputFailed) return false;
  const std::ptrdiff_t got = console_platform::readSome(c.inputFd, c.inputBlock.data(), c.inputBlock.size());
  if (got > 0) {
    c.inputPos = 0;
    c.inputLen = static_cast<std::size_t>(got);
    return true;
  }
  if (got == 0) {
    c.inputEnded = true;
  } else {
    reportFailure("read", errno);
    c.inputFailed = true;
  }
  return false;
}

InputStatus stopStatus() { return console.inputFailed ? InputStatus::error : InputStatus::end; }

char nextByte() { return console.inputBlock[console.inputPos]; }

// Skips white space; ok when a byte of something else is next.
InputStatus skipWhiteSpace() {
  for (;;) {
    if (!refill()) return stopStatus();
    Console& c = console;
    while (c.inputPos < c.inputLen && isWhiteSpace(c.inputBlock[c.inputPos])) ++c.inputPos;
    if (c.inputPos < c.inputLen) return InputStatus::ok;
  }
}

}  // namespace

void put(std::string_view bytes) { console.pending.append(bytes); }

void putView(std::string_view bytes) {
  if (bytes.size() <= kCopyLimit) {
    put(bytes);
  } else {
    console.views.push_back(Console::View{console.pending.size(), bytes});
  }
}

void putNumber(std::int64_t n) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, n);
  console.pending.append(text, result.ptr);
}

void putGeneral(double x) { console.pending.append(generalText(x)); }

// x is a parameter of its own, so it was stored as a float when passed.
void putGeneral(float x) { putGeneral(static_cast<double>(x)); }

void endLine() {
  console.pending += '\n';
  flushOutput();
}

void putLine(std::string_view line) { putLine(&line, 1); }

void putLine(const std::string_view* pieces, std::size_t count) {
  // Summed only as far as it takes to tell a short line, which is copied.
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < count && length <= kCopyLimit; ++i) length += pieces[i].size();
  // A short line is copied. A longer one of more pieces than one call takes
  // is the system's side to join or split: only it knows how many one call
  // takes.
  if (length <= kCopyLimit) {
    for (std::size_t i = 0; i < count; ++i) put(pieces[i]);
    endLine();
    return;
  }
  std::vector<std::string_view>& parts = console.lineParts;
  parts.clear();
  gatherPending(parts, console.pending.size(), console.views.size());
  parts.insert(parts.end(), pieces, pieces + count);
  parts.push_back("\n");
  writeAll(parts.data(), parts.size());
  console.pending.clear();
  console.views.clear();
}

void flushOutput() { writePending(console.pending.size(), console.views.size()); }

void flushWholeLines() {
  const Console& c = console;
  const std::size_t lineBreak = c.pending.rfind('\n');
  const std::size_t through = lineBreak == std::string::npos ? 0 : lineBreak + 1;
  // A word put just after the line break belongs to the line that is dropped.
  std::size_t views = 0;
  while (views < c.views.size() && c.views[views].at < through) ++views;
  writePending(through, views);
}

namespace {

// findWhiteSpace() tests for these bytes themselves, many at a time.
constexpr bool whiteSpaceIsABlankOrFromTabToReturn() {
  for (int b = 0; b < 256; ++b) {
    if (kIsWhiteSpace[static_cast<std::size_t>(b)] != (b == ' ' || (b >= '\t' && b <= '\r'))) return false;
  }
  return true;
}
static_assert(whiteSpaceIsABlankOrFromTabToReturn(), "white space is the blank and the bytes from \\t to \\r");

// The first white space byte in [from, to), or to: as the byte-by-byte test
// with isWhiteSpace() finds it, but many bytes at a time, since a long word
// is read at the speed of this search.
const char* findWhiteSpace(const char* from, const char* to) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: a blank, or a byte from \t (9) to \r (13), whose
  // distance from \t is then at most 4.
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i fromTabToReturn = _mm_set1_epi8('\r' - '\t');
  for (; to - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i pastTab = _mm_sub_epi8(bytes, tab);
    const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, blank),
                                       _mm_cmpeq_epi8(_mm_min_epu8(pastTab, fromTabToReturn), pastTab));
    if (const int mask = _mm_movemask_epi8(found); mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
  }
#else
  // Eight bytes at a time past those with no byte below 0x21, the only ones
  // that can be white space; where one may be, byte by byte. The test is
  // exact for there being such a byte at all: (x - 0x21...) & ~x & 0x80...
  // is not 0 just when some byte of x is below 0x21.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  for (; to - from >= 8; from += 8) {
    std::uint64_t x;
    std::memcpy(&x, from, 8);
    if (((x - kOnes * 0x21) & ~x & (kOnes * 0x80)) == 0) continue;
    for (int i = 0; i < 8; ++i) {
      if (isWhiteSpace(from[i])) return from + i;
    }
  }
#endif
  while (from < to && !isWhiteSpace(*from)) ++from;
  return from;
}

// Takes the word read so far, and the rest of it, from a mapping of the
// input file, when there is one: the word is then the mapped bytes through
// the next white space or the file's end, and the input goes on after them.
// False, with the word as it was, when the input is not mapped.
bool mapRestOfWord(ByteBuffer& word) {
  Console& c = console;
  input_map::Mapping mapping = input_map::mapFromBehind(c.inputFd, word.size());
  if (mapping.bytes == nullptr) return false;
  // From the word's first byte: it is the file's word as it is now.
  const std::size_t size =
      static_cast<std::size_t>(findWhiteSpace(mapping.bytes, mapping.bytes + mapping.size) - mapping.bytes);
  if (!input_map::seekTo(c.inputFd, mapping, size)) {
    input_map::unmap(mapping.bytes, mapping.room);
    return false;
  }
  input_map::trim(mapping, size + texts::kSeparator.size());
  word = ByteBuffer::ofMapping(mapping.bytes, size, mapping.room);
  c.inputPos = 0;
  c.inputLen = 0;
  return true;
}

}  // namespace

InputStatus readWord(ByteBuffer& word) {
  flushOutput();
  // A long word's room goes back; a short word's is kept for the next.
  if (word.capacity() > kJoinLimit) word = ByteBuffer();
  word.clear();
  if (const InputStatus status = skipWhiteSpace(); status != InputStatus::ok) return status;
  for (bool mapTried = false;;) {
    Console& c = console;
    const std::size_t start = c.inputPos;
    const char* const block = c.inputBlock.data();
    c.inputPos = static_cast<std::size_t>(findWhiteSpace(block + start, block + c.inputLen) - block);
    const std::size_t length = c.inputPos - start;
    word.reserve(word.size() + length + texts::kSeparator.size());
    word.append(std::string_view(c.inputBlock.data() + start, length));
    if (c.inputPos < c.inputLen) return InputStatus::ok;
    if (!mapTried && word.size() >= kMapAfter) {
      mapTried = true;
      if (mapRestOfWord(word) && input_map::shrank()) endForShrunkInput();
    }
    // The word may go on in the next block; the end of input also ends it.
    if (!refill()) return c.inputFailed ? InputStatus::error : InputStatus::ok;
  }
}

InputStatus readInteger(std::int32_t& value) {
  flushOutput();
  if (const InputStatus status = skipWhiteSpace(); status != InputStatus::ok) return status;
  bool negative = false;
  if (const char sign = nextByte(); sign == '+' || sign == '-') {
    negative = sign == '-';
    ++console.inputPos;
  }
  // Every digit is taken, as extraction does, even once the value is out of range.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  bool anyDigit = false;
  while (refill() && nextByte() >= '0' && nextByte() <= '9') {
    anyDigit = true;
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (nextByte() - '0');
    ++console.inputPos;
  }
  if (console.inputFailed) return InputStatus::error;
  if (!anyDigit || magnitude > (negative ? kLimit : kLimit - 1)) return InputStatus::noNumber;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return InputStatus::ok;
}

InputStatus discardLine() {
  flushOutput();
  while (refill()) {
    Console& c = console;
    const char* const begin = c.inputBlock.data() + c.inputPos;
    const void* const lineBreak = std::memchr(begin, '\n', c.inputLen - c.inputPos);
    if (lineBreak != nullptr) {
      c.inputPos += static_cast<std::size_t>(static_cast<const char*>(lineBreak) - begin) + 1;
      return InputStatus::ok;
    }
    c.inputPos = c.inputLen;
  }
  return stopStatus();
}

void useDescriptors(int newInputFd, int newOutputFd) { console = consoleOn(newInputFd, newOutputFd); }
