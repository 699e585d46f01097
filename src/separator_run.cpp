#include "separator_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#ifdef __linux__
// The run as the seed's memory file mapped side by side over one reserved
// stretch of address space; nullptr when the file or the mappings cannot be
// had. mapped is the stretch's length, whole windows of the seed's size.
char* mapRun(std::size_t bytes, std::string_view seed, std::size_t& mapped) {
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0 || seed.size() % static_cast<std::size_t>(page) != 0) return nullptr;
  const std::size_t windows = (bytes + seed.size() - 1) / seed.size();
  const std::size_t length = windows * seed.size();
  void* const reserved = ::mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) return nullptr;
  char* const base = static_cast<char*>(reserved);
  const int file = ::memfd_create("hashprobe separators", MFD_CLOEXEC);
  bool made = file >= 0 && ::pwrite(file, seed.data(), seed.size(), 0) == static_cast<ssize_t>(seed.size());
  for (std::size_t i = 0; made && i < windows; ++i) {
    made = ::mmap(base + i * seed.size(), seed.size(), PROT_READ, MAP_SHARED | MAP_FIXED, file, 0) != MAP_FAILED;
  }
  // The mappings keep the file; its descriptor is not needed.
  if (file >= 0) ::close(file);
  if (!made) {
    ::munmap(base, length);
    return nullptr;
  }
  mapped = length;
  return base;
}
#endif

}  // namespace

SeparatorRun::SeparatorRun(SeparatorRun&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

SeparatorRun& SeparatorRun::operator=(SeparatorRun&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

bool SeparatorRun::make(std::size_t bytes, std::string_view seed) {
  release();
  std::size_t mapped = 0;
  char* run = nullptr;
#ifdef __linux__
  run = mapRun(bytes, seed, mapped);
#endif
  if (run == nullptr) {
    run = static_cast<char*>(std::malloc(bytes));
    if (run == nullptr) return false;
    std::memcpy(run, seed.data(), seed.size());
    for (std::size_t made = seed.size(); made < bytes; made *= 2) {
      std::memcpy(run + made, run, std::min(made, bytes - made));
    }
  }
  data_ = run;
  size_ = bytes;
  mapped_ = mapped;
  return true;
}

void SeparatorRun::release() {
  if (data_ == nullptr) return;
#ifdef __linux__
  if (mapped_ != 0) {
    ::munmap(data_, mapped_);
  } else {
    std::free(data_);
  }
#else
  std::free(data_);
#endif
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}
