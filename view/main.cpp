// hashprobe-view: reads a hashprobe transcript and writes one self-contained
// HTML page that shows its table, the probe path of every step and the
// figures of the session.

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output_file.h"
#include "page_writer.h"
#include "transcript_reader.h"
#include "view_errors.h"
#include "view_exit_status.h"
#include "view_platform.h"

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
    "contradicts itself, 2 a usage error, the input cannot be read, the page\n"
    "cannot be written, or memory ran out.\n";

struct Options {
  std::vector<std::string> inputs;  // one or two; none: standard input
  std::string output;               // empty: standard output
};

int usageError() {
  std::fputs(kUsage, stderr);
  return kViewFailed;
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
      return std::fflush(stdout) == 0 ? kPageWritten : kViewFailed;
    }
    if (!optionsEnded && argument == "--version") {
      std::fputs("hashprobe-view " HASHPROBE_VIEW_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? kPageWritten : kViewFailed;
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

std::string nameOf(const std::string& input) { return input == "-" ? "standard input" : input; }

// A transcript opened for reading, closed when it goes; standard input is
// left open.
struct InputCloser {
  void operator()(std::FILE* file) const {
    if (file != stdin) std::fclose(file);
  }
};
using InputFile = std::unique_ptr<std::FILE, InputCloser>;

// Reads the transcript named input. Throws TranscriptError and SystemError.
Session readFrom(const std::string& input) {
  const InputFile file(input == "-" ? stdin : std::fopen(input.c_str(), "rb"));
  if (!file) throw SystemError::fromErrno(nameOf(input));
  return readTranscript(file.get(), nameOf(input), regularFileSize(file.get()),
                        isTerminal(stderr) ? progressOnTerminal : nullptr);
}

// Reads the transcripts and writes their page. Throws TranscriptError, with
// the transcript's index in *reading, and SystemError.
void makePage(const Options& options, std::size_t* reading) {
  Session sessions[2];
  for (*reading = 0; *reading < options.inputs.size(); ++*reading) {
    sessions[*reading] = readFrom(options.inputs[*reading]);
    clearProgress();
  }
  OutputFile file(options.output);
  std::FILE* output = file.open();
  if (options.inputs.size() == 1) {
    writePage(sessions[0], output, file.name());
  } else {
    writeSideBySidePage(NamedSession{&sessions[0], nameOf(options.inputs[0])},
                        NamedSession{&sessions[1], nameOf(options.inputs[1])}, output, file.name());
  }
  file.commit();
}

// One line on standard error, after the progress line is gone.
int fail(const std::string& message, int status) {
  clearProgress();
  std::fprintf(stderr, "hashprobe-view: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  prepareStandardStreams();
  Options options;
  if (const std::optional<int> status = parseArguments(argc, argv, options)) return *status;
  std::size_t reading = 0;
  try {
    makePage(options, &reading);
    return kPageWritten;
  } catch (const TranscriptError& error) {
    // On a page of two, the message names the transcript that breaks the rules.
    const bool named = options.inputs.size() == 2;
    return fail(named ? nameOf(options.inputs[reading]) + ": " + error.what() : error.what(), kNotATranscript);
  } catch (const SystemError& error) {
    return fail(error.what(), kViewFailed);
  } catch (const std::bad_alloc&) {
    return fail("out of memory", kViewFailed);
  }
}
