#include "console.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int outputFd = 1;
std::string pending;

int inputFd = 0;
std::array<char, 1 << 16> inputBlock;
std::size_t inputPos = 0;
std::size_t inputLen = 0;
bool inputEnded = false;
bool inputFailed = false;

// Lines up to this long are copied into the pending buffer; longer ones are
// handed to writev(2) where they lie.
constexpr std::size_t kCopyLimit = 4096;

// The most iovec's one writev(2) takes (IOV_MAX on Linux and the BSDs).
constexpr std::ptrdiff_t kMaxIovecs = 1024;

// Kept between calls, so that writing a line of many pieces allocates nothing.
std::vector<iovec> lineParts;

[[noreturn]] void failWrite(int err) {
  std::string message = "hashprobe: write error: ";
  message += std::strerror(err);
  message += '\n';
  // Best effort: standard error is all that is left to report on.
  [[maybe_unused]] ssize_t ignored = ::write(2, message.data(), message.size());
  std::_Exit(2);
}

// Waits until fd is ready for events, for descriptors left non-blocking by
// whoever shares them with us.
void awaitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

// After a write that took nothing: returns when it is worth trying again,
// or ends the process.
void handleWriteFailure(ssize_t result) {
  if (result == 0) failWrite(EIO);
  if (errno == EINTR) return;
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    awaitReady(outputFd, POLLOUT);
    return;
  }
  failWrite(errno);
}

// One write(2), unless the kernel takes less than everything.
void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(outputFd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else {
      handleWriteFailure(written);
    }
  }
}

// The iovec's in order, in one writev(2) unless the kernel takes less than
// everything or there are more of them than one call may carry.
void writeAll(std::vector<iovec>& parts) {
  iovec* next = parts.data();
  iovec* const last = parts.data() + parts.size();
  for (;;) {
    while (next != last && next->iov_len == 0) ++next;
    if (next == last) return;
    const int count = static_cast<int>(std::min<std::ptrdiff_t>(last - next, kMaxIovecs));
    const ssize_t written = ::writev(outputFd, next, count);
    if (written <= 0) {
      handleWriteFailure(written);
      continue;
    }
    for (auto left = static_cast<std::size_t>(written); left > 0;) {
      const std::size_t taken = std::min(left, next->iov_len);
      next->iov_base = static_cast<char*>(next->iov_base) + taken;
      next->iov_len -= taken;
      left -= taken;
      if (next->iov_len == 0) ++next;
    }
  }
}

iovec pieceOf(std::string_view bytes) { return {const_cast<char*>(bytes.data()), bytes.size()}; }

constexpr std::array<bool, 256> kWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
  return table;
}();

bool isWhiteSpace(char c) { return kWhiteSpace[static_cast<unsigned char>(c)]; }

// Makes at least one unread byte available; false at the end or on failure.
bool refill() {
  if (inputPos < inputLen) return true;
  if (inputEnded || inputFailed) return false;
  for (;;) {
    const ssize_t got = ::read(inputFd, inputBlock.data(), inputBlock.size());
    if (got > 0) {
      inputPos = 0;
      inputLen = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      inputEnded = true;
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      awaitReady(inputFd, POLLIN);
      continue;
    }
    inputFailed = true;
    return false;
  }
}

InputStatus stopStatus() { return inputFailed ? InputStatus::error : InputStatus::end; }

// Skips white space; ok when a byte of something else is next.
InputStatus skipWhiteSpace() {
  for (;;) {
    if (!refill()) return stopStatus();
    while (inputPos < inputLen && isWhiteSpace(inputBlock[inputPos])) ++inputPos;
    if (inputPos < inputLen) return InputStatus::ok;
  }
}

}  // namespace

void put(std::string_view bytes) { pending.append(bytes); }

void putNumber(std::int64_t n) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, n);
  pending.append(text, result.ptr);
}

void putGeneral(double x) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 6);
  pending.append(text, result.ptr);
}

void endLine() {
  pending += '\n';
  flushOutput();
}

void putLine(std::string_view line) { putLine(&line, 1); }

void putLine(const std::string_view* pieces, std::size_t count) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length += pieces[i].size();
  if (length <= kCopyLimit) {
    for (std::size_t i = 0; i < count; ++i) put(pieces[i]);
    endLine();
    return;
  }
  lineParts.clear();
  lineParts.push_back(pieceOf(pending));
  for (std::size_t i = 0; i < count; ++i) lineParts.push_back(pieceOf(pieces[i]));
  lineParts.push_back(pieceOf("\n"));
  writeAll(lineParts);
  pending.clear();
}

void flushOutput() {
  writeAll(pending);
  pending.clear();
}

InputStatus readWord(std::string& word) {
  flushOutput();
  word.clear();
  if (const InputStatus status = skipWhiteSpace(); status != InputStatus::ok) return status;
  for (;;) {
    const std::size_t start = inputPos;
    while (inputPos < inputLen && !isWhiteSpace(inputBlock[inputPos])) ++inputPos;
    word.append(inputBlock.data() + start, inputPos - start);
    if (inputPos < inputLen) return InputStatus::ok;
    // The word may go on in the next block; the end of input also ends it.
    if (!refill()) return inputFailed ? InputStatus::error : InputStatus::ok;
  }
}

InputStatus readInteger(std::int32_t& value) {
  flushOutput();
  if (const InputStatus status = skipWhiteSpace(); status != InputStatus::ok) return status;
  bool negative = false;
  if (const char sign = inputBlock[inputPos]; sign == '+' || sign == '-') {
    negative = sign == '-';
    ++inputPos;
  }
  // Every digit is taken, as extraction does, even once the value is out of range.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  bool anyDigit = false;
  while (refill() && inputBlock[inputPos] >= '0' && inputBlock[inputPos] <= '9') {
    anyDigit = true;
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (inputBlock[inputPos] - '0');
    ++inputPos;
  }
  if (inputFailed) return InputStatus::error;
  if (!anyDigit || magnitude > (negative ? kLimit : kLimit - 1)) return InputStatus::noNumber;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return InputStatus::ok;
}

InputStatus discardLine() {
  flushOutput();
  while (refill()) {
    const char* const begin = inputBlock.data() + inputPos;
    const void* const lineBreak = std::memchr(begin, '\n', inputLen - inputPos);
    if (lineBreak != nullptr) {
      inputPos += static_cast<const char*>(lineBreak) - begin + 1;
      return InputStatus::ok;
    }
    inputPos = inputLen;
  }
  return stopStatus();
}

void useDescriptors(int newInputFd, int newOutputFd) {
  inputFd = newInputFd;
  outputFd = newOutputFd;
  pending.clear();
  inputPos = inputLen = 0;
  inputEnded = inputFailed = false;
}
