// What the viewer needs of the system that differs between POSIX and
// Windows, apart from the file a page is written to (output_file.h).
#pragma once

#include <cstdint>
#include <cstdio>

// Puts standard input and output in binary mode (Windows; nothing elsewhere)
// and lets a write to a closed pipe fail with EPIPE rather than end the process.
void prepareStandardStreams();

// True when file is a terminal.
bool isTerminal(std::FILE* file);

// The size of file when it is a regular file, else 0.
std::uint64_t regularFileSize(std::FILE* file);
