// Points the console at memory files for the length of a test: standard
// input holds the given bytes, and what is written can be read back.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "console.h"

class ConsoleCapture {
 public:
  explicit ConsoleCapture(std::string_view input = {})
      : input_(memfd_create("input", 0)), output_(memfd_create("output", 0)) {
    if (!input.empty()) {
      [[maybe_unused]] ssize_t n = write(input_, input.data(), input.size());
    }
    lseek(input_, 0, SEEK_SET);
    useDescriptors(input_, output_);
  }
  ~ConsoleCapture() {
    flushOutput();
    useDescriptors(0, 1);
    close(input_);
    close(output_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  int inputFd() const { return input_; }

  // Everything flushed so far; what is still pending is not there yet.
  std::string written() const {
    std::string text(static_cast<std::size_t>(lseek(output_, 0, SEEK_END)), '\0');
    [[maybe_unused]] ssize_t n = pread(output_, text.data(), text.size(), 0);
    return text;
  }

 private:
  int input_;
  int output_;
};
