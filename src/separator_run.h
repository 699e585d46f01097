// A long read-only run of one short pattern, ", , , ...", made from a
// shorter run of it: the separators that a large table's free stretches
// view.
//
// Spelled out, the run of the largest table is 4 MiB: a thousand pages to
// fault in and fill, which cost more than everything else the program does
// at start. On Linux it is not spelled out: the shorter run is written once
// into a memory file, and that file is mapped side by side as many times as
// the run needs, so that making it costs a few dozen system calls and no
// page, and writing it to /dev/null reads none. Elsewhere, and wherever the
// memory file cannot be had, it is allocated and filled by doubling copies.
#pragma once

#include <cstddef>
#include <string_view>

class SeparatorRun {
 public:
  SeparatorRun() = default;
  SeparatorRun(SeparatorRun&& other) noexcept;
  SeparatorRun& operator=(SeparatorRun&& other) noexcept;
  SeparatorRun(const SeparatorRun&) = delete;
  SeparatorRun& operator=(const SeparatorRun&) = delete;
  ~SeparatorRun() { release(); }

  // Makes this the first bytes bytes of seed repeated without end. False,
  // leaving this empty, if the memory cannot be had.
  // REQUIRES: bytes > seed.size() > 0. The seed is mapped only when its
  // size is a multiple of the page size.
  bool make(std::size_t bytes, std::string_view seed);

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes of mapped memory, or 0 when allocated
};
