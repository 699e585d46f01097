// The few things that differ between POSIX and Windows: binary standard
// streams, terminals, file sizes, and a file that is replaced only whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Puts standard input and output in binary mode (Windows; nothing elsewhere)
// and lets a write to a closed pipe fail with EPIPE rather than end the process.
void prepareStandardStreams();

// True when file is a terminal.
bool isTerminal(std::FILE* file);

// The size of file when it is a regular file, else 0.
std::uint64_t regularFileSize(std::FILE* file);

// A file written beside `path` under a temporary name and put in its place
// only by commit(), so no reader ever sees a part of it.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::string path) : path_(std::move(path)) {}
  ~ReplacementFile();  // removes the temporary file unless committed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file; nullptr on failure, with errno set.
  std::FILE* open();
  // Closes the temporary file and renames it over path; on failure removes
  // it and returns the system's reason, else returns "".
  // REQUIRES: open() succeeded.
  std::string commit();

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};
