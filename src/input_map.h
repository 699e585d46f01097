// A long word taken from the input file where it lies: the file's pages
// mapped into the program, instead of read(2) into fresh memory.
//
// Why: reading a word of hundreds of MiB costs the kernel a copy of every
// byte and a fresh zeroed page for every 4 KiB of it, several times what
// scanning and folding the word cost; a mapping of a file in the page cache
// costs neither. Only regular files are mapped, and only on POSIX systems
// other than WASI; everywhere else, and whenever the system refuses, the
// word is read as any other.
//
// The mapping is private: writing into it (the key table ends a long word
// with its ", ") changes this program's copy of the page, never the file.
//
// A file that shrinks while it is mapped would end the process with SIGBUS
// when the lost bytes are touched. Instead, while a mapping lives, a handler
// puts zeroed memory over what was lost and notes it; the console then
// reports a read error (shrank()) rather than go on with bytes the file no
// longer holds. The system reads the bytes for a write itself, and a write
// of lost bytes fails (EFAULT), which the console reports the same way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace input_map {

// The input from some offset on, mapped. Empty (bytes == nullptr) when
// nothing was mapped.
struct Mapping {
  char* bytes = nullptr;    // the byte at the offset mapped from
  std::size_t size = 0;     // from there to the end the file had when mapped
  std::size_t room = 0;     // bytes that may be read and written from bytes on:
                            // size, and at least kRoomPastEnd more
  std::uint64_t offset = 0; // bytes' offset in the file
};

// What the room past the file's end holds at least: the key table's ", ".
constexpr std::size_t kRoomPastEnd = 2;

// Maps fd from back bytes before its file offset to the file's end, when fd
// is a regular file that reaches past its offset and the system maps it;
// else returns an empty mapping.
Mapping mapFromBehind(int fd, std::size_t back);

// Gives back the whole pages of the mapping past its first keep bytes;
// what is left of it is from then on its room.
// REQUIRES: mapping is not empty, size <= keep <= room.
void trim(Mapping& mapping, std::size_t keep);

// Moves fd's offset to the file's byte at the mapping's bytes + at, so that
// what is read next follows it. False when the system refuses.
bool seekTo(int fd, const Mapping& mapping, std::size_t at);

// Gives back a mapping made here, given its bytes and its room.
void unmap(char* bytes, std::size_t room);

// Whether a mapped file lost bytes that the program then touched: they read
// as zeros. Once true it stays true.
bool shrank();

// Whether any mapping lives: a write that fails with EFAULT meant bytes of
// it the file lost.
bool anyLive();

}  // namespace input_map
