// The console on POSIX systems: read(2), write(2) and writev(2), waiting in
// poll(2) on descriptors that whoever shares them with us left non-blocking.
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "console_platform.h"

namespace console_platform {
namespace {

#ifdef IOV_MAX
static_assert(kMostPiecesPerCall <= IOV_MAX, "writev(2) takes no more than IOV_MAX pieces");
#endif
// The most bytes one call may be asked for: its count comes back as an
// ssize_t, and writev(2) fails a total past that. On a 32-bit system this is
// 2 GiB, less than one listing of the largest table.
constexpr std::size_t kMaxBytes = SSIZE_MAX;

// After a call on fd that failed with errno: true when it is worth making
// again, because it was interrupted or because fd is non-blocking and has now
// become ready for events.
bool readyToRetry(int fd, short events) {
  if (errno == EINTR) return true;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

void prepareDescriptor(int) {}

std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || !readyToRetry(fd, POLLIN)) return got;
  }
}

int writePieces(int fd, std::string_view* pieces, std::size_t count) {
  std::string_view* next = pieces;
  std::string_view* const last = pieces + count;
  std::array<iovec, kMostPiecesPerCall> parts;
  for (;;) {
    while (next != last && next->empty()) ++next;
    if (next == last) return 0;
    std::size_t n = 1;
    ssize_t written;
    std::uint64_t total = next->size();  // 64 bits: 1024 pieces may pass 4 GiB
    if (last - next == 1) {
      // A flush of one piece is one write(2); writev(2) only gathers.
      written = ::write(fd, next->data(), std::min(next->size(), kMaxBytes));
    } else {
      n = std::min<std::size_t>(static_cast<std::size_t>(last - next), kMostPiecesPerCall);
      total = 0;
      for (std::size_t i = 0; i < n; ++i) {
        parts[i] = {const_cast<char*>(next[i].data()), next[i].size()};
        total += next[i].size();
      }
      if (total > kMaxBytes) {
        // Whole pieces while their total is within kMaxBytes, and of the
        // next one what fits; the rest goes in the next call.
        std::size_t within = 0;
        for (n = 0; within < kMaxBytes; ++n) {
          parts[n].iov_len = std::min(parts[n].iov_len, kMaxBytes - within);
          within += parts[n].iov_len;
        }
      }
      written = ::writev(fd, parts.data(), static_cast<int>(n));
    }
    if (written == 0) return EIO;
    if (written < 0) {
      if (readyToRetry(fd, POLLOUT)) continue;
      return errno;
    }
    if (static_cast<std::uint64_t>(written) == total) {
      next += n;  // the common case: all that was asked for went out
      continue;
    }
    for (auto left = static_cast<std::size_t>(written); left > 0;) {
      const std::size_t taken = std::min(left, next->size());
      next->remove_prefix(taken);
      left -= taken;
      if (next->empty()) ++next;
    }
  }
}

}  // namespace console_platform
