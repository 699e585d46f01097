// A growable run of bytes on std::realloc, for the key words: the word being
// read and the key table's blocks.
//
// Why not std::string: a string grows by allocating anew and copying, so a
// word of W bytes read from the input needs its old and new buffer at once,
// up to three times W, and a second copy of it when the table keeps it.
// realloc grows a large buffer where it lies (the kernel moves its pages on
// Linux; WebAssembly's allocator extends its top), and a buffer can be handed
// over: the word read is the block the table keeps, never copied.
//
// A buffer may also hold a long word mapped from the input file where it lies
// (input_map.h): it reads and writes the same, and becomes an allocated one
// the first time it must grow.
//
// Running out of memory goes the way of operator new: the new handler is
// called until the memory comes, and without one the allocation fails as
// new does (std::bad_alloc, or the end of the process without exceptions).
#pragma once

#include <cstddef>
#include <string_view>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::string_view bytes) { append(bytes); }
  // Takes over a mapping made by input_map: size bytes of it hold the
  // buffer's bytes, room bytes may be written.
  static ByteBuffer ofMapping(char* bytes, std::size_t size, std::size_t room);
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  operator std::string_view() const { return std::string_view(data_, size_); }

  // REQUIRES for both: bytes do not lie in this buffer.
  void append(std::string_view bytes);
  void insert(std::size_t at, std::string_view bytes);  // REQUIRES: at <= size()

  // Keeps the first size bytes. REQUIRES: size <= size().
  void truncate(std::size_t size) { size_ = size; }
  void clear() { size_ = 0; }
  // Makes room for at least capacity bytes, growing by a quarter or more so
  // that appending byte by byte costs O(1) a byte.
  void reserve(std::size_t capacity);
  // Makes room for capacity bytes and no more, when there is less: for bytes
  // that are seldom added to, such as the key table's block of one word.
  void reserveExactly(std::size_t capacity);
  // Gives back what the bytes do not use (a mapping keeps its pages).
  void shrinkToFit();

 private:
  void reallocate(std::size_t capacity);
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;  // data_ is input_map's, not the allocator's
};
