// The few things that differ between POSIX and Windows: binary standard
// streams, terminals, file sizes, and the file a page is written to.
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

// Where the page named by -o goes, and how it gets there.
//  - A regular file, or a name that is not there yet, is written beside
//    itself under a temporary name and put in its place only by commit(),
//    so no reader ever sees a part of it. A symbolic link is followed: its
//    target is replaced and the link stays.
//  - Anything else (a device, a FIFO, a terminal, a descriptor such as
//    /dev/stdout or /dev/fd/N) is written straight into: replacing it with
//    a file would lose what it is, and a reader is waiting on it.
class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {}
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the file to write; nullptr on failure, with errno set.
  std::FILE* open();
  // Closes the file and, for a replacement, renames it over the target; on
  // failure removes the temporary file and returns the system's reason,
  // else returns "".
  // REQUIRES: open() succeeded.
  std::string commit();

  // True when open() chose to write straight into the target.
  bool direct() const { return direct_; }

 private:
  std::FILE* openReplacement(const std::string& target);

  std::string path_;
  std::string temporary_;  // set while a replacement is being written
  std::string target_;     // the file the replacement goes over
  std::FILE* file_ = nullptr;
  bool direct_ = false;
  bool committed_ = false;
};
