// The system's side of the console: the few calls that differ between POSIX
// and Windows. console.cpp holds the buffering and the parsing; the build
// compiles exactly one of console_posix.cpp and console_windows.cpp.
#pragma once

#include <cstddef>
#include <string_view>

#include "console.h"  // kMostPiecesPerCall

namespace console_platform {

// Readies fd for the console: its bytes pass through unchanged, with no line
// end translated and no byte taken as the end of input.
void prepareDescriptor(int fd);

// Reads up to size bytes of fd into buffer, waiting as long as it takes.
// Returns how many were read, 0 at the end of input, or -1 with errno set
// when reading fails.
// REQUIRES: size > 0.
std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size);

// Writes the pieces in order, in one write unless the system takes less than
// everything or one call cannot carry them all: more pieces than one call
// takes (on POSIX, the system's IOV_MAX, beyond the few that joining
// neighbours cheaply saves; see console.h), or more bytes than one call may
// report written (SSIZE_MAX). Returns 0, or the errno value of the write
// that failed. The pieces are used up as they go out.
int writePieces(int fd, std::string_view* pieces, std::size_t count);

}  // namespace console_platform
