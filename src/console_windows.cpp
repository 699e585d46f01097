// The console on Windows: the C runtime's _read and _write on descriptors
// set to binary mode, so that the bytes are those of every other system.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "console_platform.h"

namespace console_platform {
namespace {

// The most bytes handed to one _read or _write, whose counts are 32-bit.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// A line of many pieces is joined here, so that it goes out in one write;
// kept between calls, so that once grown it allocates nothing.
std::string gathered;

// Lets a call on a descriptor that is closed, or open the wrong way, fail
// with errno set instead of ending the process, as the runtime would by default.
void ignoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, std::uintptr_t) {}

}  // namespace

void prepareDescriptor(int fd) {
  _set_invalid_parameter_handler(ignoreInvalidParameter);
  // Text mode would turn "\n" into "\r\n" and take byte 0x1A as the end.
  _setmode(fd, _O_BINARY);
}

std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size) {
  // The runtime may fail a call before the system is asked; no cause then.
  SetLastError(ERROR_SUCCESS);
  const int got = _read(fd, buffer, static_cast<unsigned>(std::min(size, kMaxTransfer)));
  // A pipe whose writer has gone is the end of its input, not a failure.
  if (got < 0 && GetLastError() == ERROR_BROKEN_PIPE) return 0;
  return got;
}

namespace {

// Writes bytes whole, in calls of at most kMaxTransfer; 0 or the errno value.
int writeBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    SetLastError(ERROR_SUCCESS);
    const int written = _write(fd, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), kMaxTransfer)));
    if (written < 0) {
      // A pipe whose reader has gone: the runtime says only "invalid
      // argument", where every other system says "broken pipe".
      const DWORD cause = GetLastError();
      const bool readerGone =
          cause == ERROR_NO_DATA || cause == ERROR_BROKEN_PIPE || cause == ERROR_PIPE_NOT_CONNECTED;
      return readerGone ? EPIPE : errno;
    }
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

int writePieces(int fd, std::string_view* pieces, std::size_t count) {
  if (count == 1) {
    if (const int err = writeBytes(fd, pieces[0]); err != 0) return err;
    pieces[0] = {};
    return 0;
  }
  // Joined kMaxTransfer bytes at a time: the same calls as for the whole
  // line joined, without holding a line of gigabytes twice.
  for (std::size_t i = 0; i < count;) {
    gathered.clear();
    while (i < count && gathered.size() < kMaxTransfer) {
      const std::size_t take = std::min(pieces[i].size(), kMaxTransfer - gathered.size());
      gathered.append(pieces[i].data(), take);
      pieces[i].remove_prefix(take);
      if (pieces[i].empty()) ++i;
    }
    if (const int err = writeBytes(fd, gathered); err != 0) return err;
  }
  return 0;
}

}  // namespace console_platform
