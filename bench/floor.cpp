// floor [--zero-copy] TRANSCRIPT ENDS: the least work any program that
// writes hashprobe's transcript must do, to measure hashprobe against.
//
// TRANSCRIPT holds the bytes; ENDS the offset in them of every flush point,
// where each message line and each prompt ends, as 8-byte little-endian
// numbers. Both are mapped into memory, as if the program had them there
// already; then the bytes go to standard output with exactly one write(2)
// per flush point, each chunk first copied into an output buffer (as a
// program that makes its output must copy it once), or, with --zero-copy,
// straight from where it lies. Measured as a whole process, start included,
// as hashprobe is.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The file's bytes, mapped; nullptr for an empty file, and size -1 when it
// cannot be had.
const char* mapFile(const char* path, std::int64_t& size) {
  size = -1;
  const int fd = ::open(path, O_RDONLY);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) return nullptr;
  size = status.st_size;
  void* bytes = size == 0 ? nullptr : ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (bytes == MAP_FAILED) {
    size = -1;
    return nullptr;
  }
  return static_cast<const char*>(bytes);
}

bool writeAll(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(1, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool zeroCopy = argc == 4 && std::strcmp(argv[1], "--zero-copy") == 0;
  if (argc != (zeroCopy ? 4 : 3)) {
    std::fputs("usage: floor [--zero-copy] TRANSCRIPT ENDS\n", stderr);
    return 2;
  }
  std::int64_t size = 0, endsSize = 0;
  const char* const transcript = mapFile(argv[argc - 2], size);
  const char* const endBytes = mapFile(argv[argc - 1], endsSize);
  if (size < 0 || endsSize < 0 || endsSize % 8 != 0) {
    std::fputs("floor: cannot map the transcript or its ends\n", stderr);
    return 2;
  }
  std::vector<char> buffer;
  std::uint64_t from = 0;
  for (std::int64_t at = 0; at < endsSize; at += 8) {
    std::uint64_t end = 0;
    std::memcpy(&end, endBytes + at, 8);  // little-endian, as the machines measured on
    if (end > static_cast<std::uint64_t>(size) || end < from) return 2;
    const char* chunk = transcript + from;
    const auto length = static_cast<std::size_t>(end - from);
    if (!zeroCopy) {
      if (buffer.size() < length) buffer.resize(std::max(length, 2 * buffer.size()));
      std::memcpy(buffer.data(), chunk, length);
      chunk = buffer.data();
    }
    if (!writeAll(chunk, length)) return 2;
    from = end;
  }
  return 0;
}
