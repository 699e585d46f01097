// hashprobe-view: reads a hashprobe transcript and writes one self-contained
// HTML page that shows its table, the probe path of every step and the
// figures of the session.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output_file.h"
#include "page_writer.h"
#include "transcript_reader.h"

namespace {

constexpr const char* kUsage = "usage: hashprobe-view [-o FILE] [TRANSCRIPT [SECOND]]\n";
constexpr const char* kHelp =
    "Reads a hashprobe transcript from TRANSCRIPT, or from standard input when it\n"
    "is missing or -, checks it against the rules of the dialogue, and writes one\n"
    "self-contained HTML page that shows the table, every step's probe path and\n"
    "the figures of the session. With a SECOND transcript, checked the same way,\n"
    "the page shows the two sessions side by side, stepped together.\n"
    "\n"
    "  -o FILE     write the page to FILE instead of standard output; a regular\n"
    "              file is replaced whole or not at all, a device or a FIFO is\n"
    "              written straight into\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 page written, 1 the input is not a hashprobe transcript or\n"
    "contradicts itself, 2 the input cannot be read or the page cannot be written.\n";

enum : int { kWritten = 0, kNotATranscript = 1, kSystemFailure = 2 };

struct Options {
  std::vector<std::string> inputs;  // one or two; none: standard input
  std::string output;               // empty: standard output
};

int usageError() {
  std::fputs(kUsage, stderr);
  return kSystemFailure;
}

// Fills options from the command line; a status to end with at once when
// there is nothing more to do (help, version) or the line is wrong.
std::optional<int> parseArguments(int argc, char** argv, Options& options) {
  bool haveOutput = false, optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && (argument == "-h" || argument == "--help")) {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return std::fflush(stdout) == 0 ? kWritten : kSystemFailure;
    }
    if (!optionsEnded && argument == "--version") {
      std::fputs("hashprobe-view " HASHPROBE_VIEW_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? kWritten : kSystemFailure;
    }
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.substr(0, 2) == "-o") {
      if (haveOutput) return usageError();
      if (argument.size() > 2) {
        options.output = std::string(argument.substr(2));
      } else if (i + 1 < argc) {
        options.output = argv[++i];
      } else {
        return usageError();
      }
      if (options.output.empty()) return usageError();
      haveOutput = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return usageError();
    } else {
      if (options.inputs.size() == 2) return usageError();
      options.inputs.emplace_back(argument);
    }
  }
  if (options.inputs.empty()) options.inputs.emplace_back("-");
  // Standard input can be read once only.
  if (options.inputs.size() == 2 && options.inputs[0] == "-" && options.inputs[1] == "-") return usageError();
  return std::nullopt;
}

int systemFailure(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "hashprobe-view: %s: %s\n", name.c_str(), reason.c_str());
  return kSystemFailure;
}

// A progress line on the terminal, overwritten in place.
void showProgress(std::uint64_t done, std::uint64_t total) {
  const double megabytes = static_cast<double>(done) / 1e6;
  if (total > 0) {
    std::fprintf(stderr, "\rhashprobe-view: reading, %.0f of %.0f MB (%.0f%%) ", megabytes,
                 static_cast<double>(total) / 1e6,
                 100.0 * static_cast<double>(done) / static_cast<double>(total));
  } else {
    std::fprintf(stderr, "\rhashprobe-view: reading, %.0f MB ", megabytes);
  }
  std::fflush(stderr);
}

// A read that is over quickly shows nothing; a long one updates a few times a second.
bool progressShown = false;
const auto readStarted = std::chrono::steady_clock::now();
auto lastShown = readStarted;
void progressOnTerminal(std::uint64_t done, std::uint64_t total) {
  const auto now = std::chrono::steady_clock::now();
  if (now - readStarted < std::chrono::milliseconds(300)) return;
  if (progressShown && now - lastShown < std::chrono::milliseconds(100)) return;
  progressShown = true;
  lastShown = now;
  showProgress(done, total);
}
void clearProgress() {
  if (!progressShown) return;
  std::fputs("\r                                                            \r", stderr);
  std::fflush(stderr);
  progressShown = false;
}

const char* nameOf(const std::string& input) { return input == "-" ? "standard input" : input.c_str(); }

// Reads the transcript named input into session; a status to end with when
// it cannot be read or breaks the rules. A rule broken is told with the
// transcript's name when the page is of two.
std::optional<int> readInto(const std::string& input, bool named, Session& session) {
  const bool fromStandardInput = input == "-";
  std::FILE* file = fromStandardInput ? stdin : std::fopen(input.c_str(), "rb");
  if (!file) return systemFailure(nameOf(input), std::strerror(errno));
  std::optional<int> status;
  try {
    session = readTranscript(file, regularFileSize(file), isTerminal(stderr) ? progressOnTerminal : nullptr);
  } catch (const TranscriptError& error) {
    clearProgress();
    if (named) std::fprintf(stderr, "hashprobe-view: %s: %s\n", nameOf(input), error.what());
    else std::fprintf(stderr, "hashprobe-view: %s\n", error.what());
    status = kNotATranscript;
  } catch (const ReadFailure& failure) {
    clearProgress();
    status = systemFailure(nameOf(input), std::strerror(failure.error));
  }
  clearProgress();
  if (!fromStandardInput) std::fclose(file);
  return status;
}

bool writeTo(const Options& options, const Session* sessions, std::FILE* output, int* error) {
  if (options.inputs.size() == 1) return writePage(sessions[0], output, error);
  return writeSideBySidePage(NamedSession{&sessions[0], nameOf(options.inputs[0])},
                             NamedSession{&sessions[1], nameOf(options.inputs[1])}, output, error);
}

int run(const Options& options) {
  Session sessions[2];
  const bool named = options.inputs.size() == 2;
  for (std::size_t k = 0; k < options.inputs.size(); ++k) {
    if (const std::optional<int> status = readInto(options.inputs[k], named, sessions[k])) return *status;
  }

  int error = 0;
  if (options.output.empty()) {
    if (!writeTo(options, sessions, stdout, &error)) return systemFailure("standard output", std::strerror(error));
    return kWritten;
  }
  OutputFile file(options.output);
  std::FILE* output = file.open();
  if (!output) return systemFailure(options.output, std::strerror(errno));
  if (!writeTo(options, sessions, output, &error)) return systemFailure(options.output, std::strerror(error));
  const std::string failure = file.commit();
  if (!failure.empty()) return systemFailure(options.output, failure);
  return kWritten;
}

}  // namespace

int main(int argc, char** argv) {
  prepareStandardStreams();
  Options options;
  if (const std::optional<int> status = parseArguments(argc, argv, options)) return *status;
  try {
    return run(options);
  } catch (const std::bad_alloc&) {
    clearProgress();
    std::fputs("hashprobe-view: out of memory\n", stderr);
    return kSystemFailure;
  }
}
