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
#include <string>

#include "console_platform.h"

namespace console_platform {
namespace {

// The most bytes one call may be asked for: its count comes back as an
// ssize_t, and writev(2) fails a total past that. On a 32-bit system this is
// 2 GiB, less than one listing of the largest table.
constexpr std::size_t kMaxBytes = SSIZE_MAX;

// A line of pieces no longer than this, more than one call takes, is joined
// and goes out in one write(2): copying it costs less than the calls.
constexpr std::size_t kJoinLimit = 64 * 1024;
// A longer one of a few pieces more than one call takes, at most
// kMostJoins, still goes out in one when neighbouring short pieces can be
// joined for at most kJoinBudget bytes copied: about what the call it saves
// costs. Past that many pieces over, they are not even counted: a line of
// thousands of pieces too many takes its calls.
constexpr std::size_t kJoinBudget = 16 * 1024;
constexpr std::size_t kMostJoins = 256;

// The pieces of one writev(2) call, and what joined pieces are copied into:
// kept between calls, so that once grown they allocate nothing.
std::array<iovec, kMostPiecesPerCall> parts;
std::string joined;

// The most pieces one writev(2) takes: what the system says (sysconf), else
// IOV_MAX, within the kMostPiecesPerCall that parts holds: every system
// this program is built for takes that many or fewer.
std::size_t piecesPerCall() {
  static const std::size_t most = [] {
    long limit = -1;
#ifdef _SC_IOV_MAX
    limit = ::sysconf(_SC_IOV_MAX);
#endif
#ifdef IOV_MAX
    if (limit <= 0) limit = IOV_MAX;
#endif
    // No limit told: as many as parts holds.
    if (limit <= 0) return kMostPiecesPerCall;
    return std::min(static_cast<std::size_t>(limit), kMostPiecesPerCall);
  }();
  return most;
}

// The joins that bring the pieces [next, last), count of them not empty,
// down to most: from the second piece not empty on, each piece of at most
// shortest bytes that follows one such is joined to it (to the run of them
// before it), until enough are. Returns the bytes they copy, or more than
// kJoinBudget when they do not reach. Empty pieces are passed over.
std::uint64_t joinCost(const std::string_view* next, const std::string_view* last, std::size_t count,
                       std::size_t most, std::size_t shortest) {
  std::size_t saved = 0;
  std::uint64_t cost = 0;
  bool inRun = false;
  const std::string_view* before = nullptr;  // the last piece not empty
  for (const std::string_view* piece = next; piece != last && saved < count - most; ++piece) {
    if (piece->empty()) continue;
    if (before != nullptr && piece->size() <= shortest && before->size() <= shortest) {
      cost += piece->size() + (inRun ? 0 : before->size());
      inRun = true;
      ++saved;
    } else {
      inRun = false;
    }
    before = piece;
  }
  return saved == count - most ? cost : std::uint64_t{kJoinBudget} + 1;
}

// Fills parts for the next call from the pieces [next, last), the first not
// empty, and returns how many: all of them when they fit one call, or, when
// mayJoin, joined whole (a line of at most kJoinLimit) or joined as
// joinCost() says within kJoinBudget; else the first that one call takes.
// Sets total to their bytes, and through to past the last piece they hold
// whole.
std::size_t gather(std::string_view* next, std::string_view* last, bool mayJoin, std::uint64_t& total,
                   std::string_view*& through) {
  const std::size_t most = piecesPerCall();
  // The common case first: whole pieces, as many as one call takes.
  std::size_t n = 0;
  total = 0;
  std::string_view* piece = next;
  for (; piece != last; ++piece) {
    if (piece->empty()) continue;
    if (n == most) break;
    parts[n++] = {const_cast<char*>(piece->data()), piece->size()};
    total += piece->size();
  }
  through = piece;
  if (piece == last || !mayJoin) return n;
  // More than one call takes: joined, if that costs little. Counted only as
  // far as a join could reach: kJoinLimit bytes, or kMostJoins pieces over.
  std::size_t count = n;
  std::uint64_t all = total;
  for (; piece != last && (all <= kJoinLimit || count <= most + kMostJoins); ++piece) {
    count += !piece->empty();
    all += piece->size();
  }
  if (piece != last) return n;
  if (all <= kJoinLimit) {
    joined.clear();
    for (piece = next; piece != last; ++piece) joined.append(*piece);
    parts[0] = {joined.data(), joined.size()};
    total = all;
    through = last;
    return 1;
  }
  // The cheapest joins first: pieces of a few dozen bytes, then longer.
  std::size_t shortest = 0;  // the longest piece joined
  for (std::size_t tried : {std::size_t{64}, std::size_t{1024}, kJoinBudget}) {
    if (joinCost(next, last, count, most, tried) <= kJoinBudget) {
      shortest = tried;
      break;
    }
  }
  if (shortest == 0) return n;
  joined.clear();
  joined.reserve(kJoinBudget);  // so that the parts' bases stay put
  n = 0;
  std::size_t saved = 0;
  bool inRun = false;
  const std::string_view* before = nullptr;
  for (piece = next; piece != last; ++piece) {
    if (piece->empty()) continue;
    const bool joins = before != nullptr && saved + most < count && piece->size() <= shortest &&
                       before->size() <= shortest;
    if (!joins) {
      parts[n++] = {const_cast<char*>(piece->data()), piece->size()};
      inRun = false;
    } else {
      if (!inRun) {
        // The part before becomes the start of a joined run.
        parts[n - 1].iov_base = joined.data() + joined.size();
        joined.append(*before);
        inRun = true;
      }
      joined.append(*piece);
      parts[n - 1].iov_len += piece->size();
      ++saved;
    }
    before = piece;
  }
  total = all;
  through = last;
  return n;
}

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
  // Joins are for a flush that can then go out in one call: once one has
  // gone out in part, each call after takes as many pieces as it can.
  bool firstCall = true;
  for (;;) {
    while (next != last && next->empty()) ++next;
    if (next == last) return 0;
    ssize_t written;
    std::uint64_t total = next->size();  // 64 bits: 1024 pieces may pass 4 GiB
    std::string_view* through = next + 1;
    if (last - next == 1) {
      // A flush of one piece is one write(2); writev(2) only gathers.
      written = ::write(fd, next->data(), std::min(next->size(), kMaxBytes));
    } else {
      std::size_t n = gather(next, last, firstCall, total, through);
      if (total > kMaxBytes) {
        // Whole parts while their total is within kMaxBytes, and of the
        // next one what fits; the rest goes in the next call.
        std::size_t within = 0;
        for (n = 0; within < kMaxBytes; ++n) {
          parts[n].iov_len = std::min(parts[n].iov_len, kMaxBytes - within);
          within += parts[n].iov_len;
        }
      }
      written = n == 1 ? ::write(fd, parts[0].iov_base, parts[0].iov_len)
                       : ::writev(fd, parts.data(), static_cast<int>(n));
    }
    if (written == 0) return EIO;
    if (written < 0) {
      if (readyToRetry(fd, POLLOUT)) continue;
      return errno;
    }
    firstCall = false;
    if (static_cast<std::uint64_t>(written) == total) {
      next = through;  // the common case: all that was asked for went out
      continue;
    }
    // The parts hold the pieces' bytes in order, joined or not: what went
    // out is the first written bytes of the pieces.
    for (auto left = static_cast<std::size_t>(written); left > 0;) {
      const std::size_t taken = std::min(left, next->size());
      next->remove_prefix(taken);
      left -= taken;
      if (next->empty()) ++next;
    }
  }
}

}  // namespace console_platform
