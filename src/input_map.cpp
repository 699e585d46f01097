#include "input_map.h"

#if defined(_WIN32) || defined(__wasi__)

// No mapping here: every word is read.
namespace input_map {

Mapping mapFromBehind(int, std::size_t) { return {}; }
void trim(Mapping&, std::size_t) {}
bool seekTo(int, const Mapping&, std::size_t) { return false; }
void unmap(char*, std::size_t) {}
bool shrank() { return false; }
bool anyLive() { return false; }

}  // namespace input_map

#else

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <limits>
#include <vector>

namespace input_map {
namespace {

// The live mappings, whole pages each. Changed only here, never while the
// handler can run on their account: it runs when the program touches a
// mapped byte, which nothing in this file does.
struct Range {
  char* begin;
  char* end;
};
std::vector<Range> live;
volatile std::sig_atomic_t lost = 0;

std::uintptr_t pageSize() {
  static const std::uintptr_t size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

char* pageDown(char* at) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(at);
  return reinterpret_cast<char*>(a - a % pageSize());
}

char* pageUp(char* at) { return pageDown(at + (pageSize() - 1)); }

// A touch of a mapped byte the file no longer holds: zeroed memory goes over
// the rest of that mapping, and the touch reads zeros. Any other bus error
// is not ours: the default action is put back, and the fault, coming again,
// ends the process as it would have.
void onBusError(int, siginfo_t* info, void*) {
  const int savedErrno = errno;
  char* const at = static_cast<char*>(info->si_addr);
  bool mended = false;
  for (const Range& range : live) {
    if (range.begin <= at && at < range.end) {
      char* const from = pageDown(at);
      mended = ::mmap(from, static_cast<std::size_t>(range.end - from), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
      break;
    }
  }
  if (mended) {
    lost = 1;
  } else {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
  }
  errno = savedErrno;
}

bool handlerInstalled() {
  static const bool installed = [] {
    struct sigaction action = {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  return installed;
}

Range* liveRange(char* begin) {
  const auto found = std::find_if(live.begin(), live.end(), [begin](const Range& r) { return r.begin == begin; });
  return found == live.end() ? nullptr : &*found;
}

}  // namespace

Mapping mapFromBehind(int fd, std::size_t back) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  const off_t now = ::lseek(fd, 0, SEEK_CUR);
  if (now < 0 || static_cast<std::uint64_t>(now) < back || status.st_size <= now) return {};
  if (!handlerInstalled()) return {};
  const std::uint64_t from = static_cast<std::uint64_t>(now) - back;
  const std::uint64_t size = static_cast<std::uint64_t>(status.st_size) - from;
  const std::uint64_t page = pageSize();
  const std::uint64_t lead = from % page;
  // The file's pages from the word's on, and one more: the file's last page
  // may end at a page's end, and the room past it must not fault.
  const std::uint64_t length = (lead + size + page - 1) / page * page + page;
  if (length > std::numeric_limits<std::size_t>::max() / 2) return {};
  live.reserve(live.size() + 1);  // so that a mapping made is never lost to a failed push
  void* const mapped = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd,
                              static_cast<off_t>(from - lead));
  if (mapped == MAP_FAILED) return {};
  char* const begin = static_cast<char*>(mapped);
  char* const end = begin + length;
  if (::mmap(end - page, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
    ::munmap(begin, static_cast<std::size_t>(length));
    return {};
  }
  live.push_back(Range{begin, end});
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return Mapping{begin + lead, static_cast<std::size_t>(size), static_cast<std::size_t>(length - lead), from};
}

void trim(Mapping& mapping, std::size_t keep) {
  char* const begin = pageDown(mapping.bytes);
  char* const end = pageUp(mapping.bytes + mapping.room);
  char* const kept = pageUp(mapping.bytes + keep);
  if (kept == end) return;
  // The handler is told first: it must never take pages it no longer owns
  // for the mapping's.
  if (Range* range = liveRange(begin)) range->end = kept;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ::munmap(kept, static_cast<std::size_t>(end - kept));
  mapping.room = static_cast<std::size_t>(kept - mapping.bytes);
}

bool seekTo(int fd, const Mapping& mapping, std::size_t at) {
  const std::uint64_t target = mapping.offset + at;
  if (target > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::lseek(fd, static_cast<off_t>(target), SEEK_SET) == static_cast<off_t>(target);
}

void unmap(char* bytes, std::size_t room) {
  char* const begin = pageDown(bytes);
  if (Range* range = liveRange(begin)) live.erase(live.begin() + (range - live.data()));
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ::munmap(begin, static_cast<std::size_t>(pageUp(bytes + room) - begin));
}

bool shrank() { return lost != 0; }

bool anyLive() { return !live.empty(); }

}  // namespace input_map

#endif
