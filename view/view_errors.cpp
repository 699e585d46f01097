/*
 * Composes each exception's full message in its constructor, keeping the line number or error code
 * beside it.
 */
#include "view_errors.h"

#include <cerrno>

TranscriptError::TranscriptError(std::uint64_t line, const std::string& expected,
                                 const std::string& found)
    : std::runtime_error("line " + std::to_string(line) + ": expected " + expected + ", found " + found),
      line(line) {}

SystemError::SystemError(const std::string& subject, std::error_code reason)
    : std::runtime_error(subject + ": " + reason.message()), reason_(reason) {}

// Call this straight after the failure: another library call in between may overwrite errno.
SystemError SystemError::fromErrno(const std::string& subject) {
  return SystemError(subject, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
}
