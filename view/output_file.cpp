#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "view_errors.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <cctype>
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

namespace {

// fd as a stream to write to; nullptr, with errno set and fd closed, on failure.
std::FILE* writeStream(int fd) {
#ifdef _WIN32
  std::FILE* file = _fdopen(fd, "wb");
#else
  std::FILE* file = fdopen(fd, "wb");
#endif
  if (!file) {
    const int error = errno;
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
    errno = error;
  }
  return file;
}

// How a page reaches the file it is named by.
struct Target {
  enum Kind { replaced, direct, descriptor } kind;
  std::string path;    // the file itself: for a symbolic link, what it leads to
  int fd = -1;  // for a descriptor: its number
};

#ifdef _WIN32
// A name Windows keeps for a device in every folder (NUL, CON, COM1, ...,
// with or without an extension), or one in the device namespace \\.\.
bool isDeviceName(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
  std::string name = path.substr(path.find_last_of("/\\:") + 1);
  name = name.substr(0, name.find('.'));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "NUL" || name == "CON" || name == "PRN" || name == "AUX" || name == "CONIN$" ||
      name == "CONOUT$") {
    return true;
  }
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

Target targetOf(const std::string& path) {
  if (isDeviceName(path)) return {Target::direct, path};
  struct _stat64 status;
  if (_stat64(path.c_str(), &status) != 0) return {Target::replaced, path};
  const int type = status.st_mode & _S_IFMT;
  // A folder is left to the rename, which fails and so leaves it as it is.
  return {type == _S_IFREG || type == _S_IFDIR ? Target::replaced : Target::direct, path};
}
#else
// The descriptor a name stands for (/dev/stdout, /dev/fd/1, /proc/self/fd/1),
// or -1. Such a name is written through the descriptor the process already
// has, which keeps its offset and its O_APPEND, as a shell's redirection does.
int namedDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string ownFolder = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string& prefix :
       {std::string("/dev/fd/"), std::string("/proc/self/fd/"), ownFolder}) {
    if (path.rfind(prefix, 0) != 0) continue;
    const std::string digits = path.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return -1;
    }
    return std::stoi(digits);
  }
  return -1;
}

// Follows path's symbolic links to what they lead to, and says how to write it.
Target targetOf(std::string path) {
  for (int links = 0; links < 40; ++links) {
    const int descriptor = namedDescriptor(path);
    if (descriptor >= 0) return {Target::descriptor, path, descriptor};
    struct stat status;
    // Not there yet, or not to be looked at: the temporary file beside it
    // is made, or its failure says why not.
    if (lstat(path.c_str(), &status) != 0) return {Target::replaced, path};
    if (S_ISREG(status.st_mode)) return {Target::replaced, path};
    if (!S_ISLNK(status.st_mode)) return {Target::direct, path};
    // Another process's descriptors: links that lead to no name (a pipe, a
    // socket) or to one that may not be ours to replace; opened as they are.
    if (path.rfind("/proc/", 0) == 0) return {Target::direct, path};
    std::string link(4096, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) == link.size()) {
      return {Target::direct, path};  // unreadable, or too long to be a name
    }
    link.resize(static_cast<std::size_t>(length));
    if (link[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) link = path.substr(0, slash + 1) + link;
    }
    path = link;
  }
  return {Target::direct, path};  // a loop of links: opening it says so (ELOOP)
}
#endif

}  // namespace

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty() && !committed_) std::remove(temporary_.c_str());
#ifndef _WIN32
  if (!temporary_.empty()) stopWatching();
#endif
}

std::FILE* OutputFile::open() {
  if (path_.empty()) return stdout;
  const Target target = targetOf(path_);
  if (target.kind == Target::replaced) {
    if (!openReplacement(target.path)) throw SystemError::fromErrno(path_);
    return file_;
  }
  direct_ = true;
#ifdef _WIN32
  const int fd = _open(target.path.c_str(), _O_WRONLY | _O_BINARY);
#else
  // No O_CREAT: what is written straight into is there already, and no
  // O_TRUNC: a device or a FIFO has nothing to cut.
  const int fd = target.kind == Target::descriptor
                     ? fcntl(target.fd, F_DUPFD_CLOEXEC, 3)
                     : ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
#endif
  if (fd < 0 || !(file_ = writeStream(fd))) throw SystemError::fromErrno(path_);
  return file_;
}

std::FILE* OutputFile::openReplacement(const std::string& target) {
  target_ = target;
  // Beside the file, so the rename stays within one file system.
  const std::filesystem::path path(target);
  const std::string folder = path.has_parent_path() ? path.parent_path().string() + "/" : "";
  const std::string stem = folder + "." + path.filename().string() + ".";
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
    file_ = writeStream(fd);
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
  if (stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    fchmod(fd, replaced.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  file_ = writeStream(fd);
  return file_;
#endif
}

void OutputFile::commit() {
  errno = 0;
  if (path_.empty()) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw SystemError::fromErrno(name());
    return;
  }
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) throw SystemError::fromErrno(path_);
  if (direct_) {
    committed_ = true;
    return;
  }
  std::error_code failure;
  std::filesystem::rename(temporary_, target_, failure);
  if (failure) throw SystemError(path_, failure);
  committed_ = true;
#ifndef _WIN32
  stopWatching();
#endif
}
