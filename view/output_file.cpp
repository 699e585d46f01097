#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef _WIN32
namespace {

// The temporary file being written, for a signal that ends the process to
// remove: a page cut short is never left behind, not even under its
// temporary name.
char pendingTemporary[4096];
volatile std::sig_atomic_t havePending = 0;

extern "C" void removePendingAndStop(int signal) {
  if (havePending) unlink(pendingTemporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void watchForSignals(const std::string& name) {
  if (name.size() >= sizeof pendingTemporary) return;
  std::memcpy(pendingTemporary, name.c_str(), name.size() + 1);
  havePending = 1;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, removePendingAndStop);
}

void stopWatching() { havePending = 0; }

}  // namespace
#endif

void prepareStandardStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // Messages end in a bare line feed, as on every other system.
  _setmode(_fileno(stderr), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool isTerminal(std::FILE* file) {
#ifdef _WIN32
  return _isatty(_fileno(file)) != 0;
#else
  return isatty(fileno(file)) != 0;
#endif
}

std::uint64_t regularFileSize(std::FILE* file) {
#ifdef _WIN32
  struct _stat64 status;
  if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return 0;
#else
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
#endif
  return static_cast<std::uint64_t>(status.st_size);
}

ReplacementFile::~ReplacementFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty() && !committed_) std::remove(temporary_.c_str());
#ifndef _WIN32
  stopWatching();
#endif
}

std::FILE* ReplacementFile::open() {
  // Beside the file, so the rename stays within one file system.
  const std::filesystem::path target(path_);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() + "/" : "";
  const std::string stem = folder + "." + target.filename().string() + ".";
#ifdef _WIN32
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(_getpid()) + "-" + std::to_string(attempt);
    const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    temporary_ = name;
    file_ = _fdopen(fd, "wb");
    return file_;
  }
  errno = EEXIST;
  return nullptr;
#else
  std::string name = stem + "XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  temporary_ = name;
  watchForSignals(name);
  // mkstemp makes the file private; the page gets the permissions of the
  // file it replaces, or the usual ones for a new file.
  struct stat replaced;
  if (stat(path_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    fchmod(fd, replaced.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file_;
#endif
}

std::string ReplacementFile::commit() {
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  if (std::fclose(file) != 0) return std::strerror(errno ? errno : EIO);
  std::error_code failure;
  std::filesystem::rename(temporary_, path_, failure);
  if (failure) return failure.message();
  committed_ = true;
#ifndef _WIN32
  stopWatching();
#endif
  return "";
}
