#include "byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "input_map.h"

namespace {

// Small buffers double; from here on they grow by a quarter, so that the
// room a long word is read into is at most a quarter more than the word.
constexpr std::size_t kDoublingLimit = std::size_t{1} << 20;
constexpr std::size_t kSmallest = 64;

// std::realloc(old, capacity), as operator new allocates: the handler frees
// memory or ends the process.
void* reallocated(void* old, std::size_t capacity) {
  for (;;) {
    if (void* moved = std::realloc(old, capacity)) return moved;
    const std::new_handler handler = std::get_new_handler();
#if defined(__cpp_exceptions)
    if (!handler) throw std::bad_alloc();
#else
    if (!handler) std::abort();
#endif
    handler();
  }
}

}  // namespace

ByteBuffer ByteBuffer::ofMapping(char* bytes, std::size_t size, std::size_t room) {
  ByteBuffer buffer;
  buffer.data_ = bytes;
  buffer.size_ = size;
  buffer.capacity_ = room;
  buffer.mapped_ = true;
  return buffer;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { release(); }

void ByteBuffer::release() {
  if (mapped_) {
    input_map::unmap(data_, capacity_);
  } else {
    std::free(data_);
  }
}

void ByteBuffer::append(std::string_view bytes) {
  if (bytes.empty()) return;
  reserve(size_ + bytes.size());
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void ByteBuffer::insert(std::size_t at, std::string_view bytes) {
  if (bytes.empty()) return;
  reserve(size_ + bytes.size());
  std::memmove(data_ + at + bytes.size(), data_ + at, size_ - at);
  std::memcpy(data_ + at, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  const std::size_t growth = capacity_ < kDoublingLimit ? capacity_ : capacity_ / 4;
  std::size_t grown = capacity_ + growth;
  if (grown < capacity_) grown = capacity;  // past what size_t holds
  reallocate(std::max({capacity, grown, kSmallest}));
}

void ByteBuffer::reserveExactly(std::size_t capacity) {
  if (capacity > capacity_) reallocate(capacity);
}

void ByteBuffer::shrinkToFit() {
  if (capacity_ == size_ || mapped_) return;
  if (size_ == 0) {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    return;
  }
  reallocate(size_);
}

void ByteBuffer::reallocate(std::size_t capacity) {
  if (mapped_) {
    // A mapping cannot grow: its bytes move to allocated memory.
    char* const moved = static_cast<char*>(reallocated(nullptr, capacity));
    std::memcpy(moved, data_, std::min(size_, capacity));
    release();
    data_ = moved;
    capacity_ = capacity;
    mapped_ = false;
    return;
  }
#ifdef __wasi__
  // WebAssembly's allocator grows a buffer where it lies only into the free
  // memory at the top of the heap, and otherwise copies it, needing old and
  // new at once. The top is made big enough first: what is allocated there
  // and freed at once stays there, free, for the buffer to grow into (through
  // a volatile, or the compiler drops the pair).
  if (capacity > capacity_ && capacity - capacity_ >= kDoublingLimit) {
    void* volatile room = std::malloc(capacity - capacity_);
    std::free(room);
  }
#endif
  data_ = static_cast<char*>(reallocated(data_, capacity));
  capacity_ = capacity;
}
