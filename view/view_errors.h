// The two ways the viewer fails: a transcript that breaks the dialogue's
// rules, and a call to the system that fails. Both are thrown, and caught
// once, where the viewer (or the browser page's module) says why it stopped.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

// The transcript breaks the rules at line `line`: what was expected there
// and what was found, both quoted. what() is "line N: expected ..., found ...".
struct TranscriptError : std::runtime_error {
  TranscriptError(std::uint64_t line, const std::string& expected, const std::string& found);
  std::uint64_t line;
};

// Reading, writing, opening or renaming `subject` (a file's name, or
// "standard input") failed for `reason`. what() is "subject: reason".
class SystemError : public std::runtime_error {
 public:
  SystemError(const std::string& subject, std::error_code reason);
  // The failure errno names now; EIO when errno is 0, since a stream can
  // fail without setting it.
  static SystemError fromErrno(const std::string& subject);

  const std::error_code& reason() const { return reason_; }

 private:
  std::error_code reason_;
};
