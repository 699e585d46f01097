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

#include "output_file.h"
#include "page_writer.h"
#include "transcript_reader.h"

namespace {

constexpr const char* kUsage = "usage: hashprobe-view [-o FILE] [TRANSCRIPT]\n";
constexpr const char* kHelp =
    "Reads a hashprobe transcript from TRANSCRIPT, or from standard input when it\n"
    "is missing or -, checks it against the rules of the dialogue, and writes one\n"
    "self-contained HTML page that shows the table, every step's probe path and\n"
    "the figures of the session.\n"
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
  std::string input = "-";
  std::string output;  // empty: standard output
};

int usageError() {
  std::fputs(kUsage, stderr);
  return kSystemFailure;
}

// Fills options from the command line; a status to end with at once when
// there is nothing more to do (help, version) or the line is wrong.
std::optional<int> parseArguments(int argc, char** argv, Options& options) {
  bool haveInput = false, haveOutput = false, optionsEnded = false;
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
      if (haveInput) return usageError();
      options.input = std::string(argument);
      haveInput = true;
    }
  }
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

int run(const Options& options) {
  const bool fromStandardInput = options.input == "-";
  const std::string inputName = fromStandardInput ? "standard input" : options.input;
  std::FILE* input = fromStandardInput ? stdin : std::fopen(options.input.c_str(), "rb");
  if (!input) return systemFailure(inputName, std::strerror(errno));

  Session session;
  try {
    session = readTranscript(input, regularFileSize(input),
                             isTerminal(stderr) ? progressOnTerminal : nullptr);
  } catch (const TranscriptError& error) {
    clearProgress();
    if (!fromStandardInput) std::fclose(input);
    std::fprintf(stderr, "hashprobe-view: %s\n", error.what());
    return kNotATranscript;
  } catch (const ReadFailure& failure) {
    clearProgress();
    if (!fromStandardInput) std::fclose(input);
    return systemFailure(inputName, std::strerror(failure.error));
  }
  clearProgress();
  if (!fromStandardInput) std::fclose(input);

  int error = 0;
  if (options.output.empty()) {
    if (!writePage(session, stdout, &error)) return systemFailure("standard output", std::strerror(error));
    return kWritten;
  }
  OutputFile file(options.output);
  std::FILE* output = file.open();
  if (!output) return systemFailure(options.output, std::strerror(errno));
  if (!writePage(session, output, &error)) return systemFailure(options.output, std::strerror(error));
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
