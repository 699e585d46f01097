// The console on POSIX systems: read(2), write(2) and writev(2), waiting in
// poll(2) on descriptors that whoever shares them with us left non-blocking.
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "console_platform.h"

namespace console_platform {
namespace {

// The most iovec's one writev(2) takes (IOV_MAX on Linux and the BSDs).
constexpr std::size_t kMaxIovecs = 1024;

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
  std::array<iovec, kMaxIovecs> parts;
  for (;;) {
    while (next != last && next->empty()) ++next;
    if (next == last) return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(last - next), kMaxIovecs);
    // A flush of one piece is one write(2); writev(2) only gathers.
    ssize_t written;
    if (n == 1) {
      written = ::write(fd, next->data(), next->size());
    } else {
      for (std::size_t i = 0; i < n; ++i) parts[i] = {const_cast<char*>(next[i].data()), next[i].size()};
      written = ::writev(fd, parts.data(), static_cast<int>(n));
    }
    if (written == 0) return EIO;
    if (written < 0) {
      if (readyToRetry(fd, POLLOUT)) continue;
      return errno;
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
