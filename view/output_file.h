// The file a page is written to, and how it gets there.
#pragma once

#include <cstdio>
#include <string>

// Where the page named by -o goes, or standard output.
//  - A regular file, or a name that is not there yet, is written beside
//    itself under a temporary name and put in its place only by commit(),
//    so no reader ever sees a part of it. A symbolic link is followed: its
//    target is replaced and the link stays.
//  - Anything else (a device, a FIFO, a terminal, a descriptor such as
//    /dev/stdout or /dev/fd/N) is written straight into: replacing it with
//    a file would lose what it is, and a reader is waiting on it.
// Until commit() succeeds, the destructor closes the file and removes the
// temporary one, so a failure on the way leaves the target as it was.
class OutputFile {
 public:
  // path empty: standard output.
  explicit OutputFile(std::string path) : path_(std::move(path)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // What a message calls the file: its path, or "standard output".
  std::string name() const { return path_.empty() ? "standard output" : path_; }

  // Opens the file to write. Throws SystemError when it cannot be opened.
  std::FILE* open();
  // Flushes and closes the file and, for a replacement, renames it over the
  // target. Throws SystemError when that fails; the temporary file is then
  // removed by the destructor.
  // REQUIRES: open() succeeded.
  void commit();

 private:
  // Makes the temporary file beside target; nullptr on failure, with errno set.
  std::FILE* openReplacement(const std::string& target);

  std::string path_;
  std::string temporary_;  // set while a replacement is being written
  std::string target_;     // the file the replacement goes over
  std::FILE* file_ = nullptr;
  bool direct_ = false;  // written straight into the target
  bool committed_ = false;
};
