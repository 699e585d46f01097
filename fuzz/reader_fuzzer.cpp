// libFuzzer target: reads any bytes as a transcript and writes the page of
// whatever session comes out, alone and beside itself. The reader must either give a session or throw
// TranscriptError; the input is also tried with a valid session in front, so
// the fuzzer gets past the banner and size dialogue.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dialogue_texts.h"
#include "page_writer.h"
#include "transcript_reader.h"

namespace {

void readAndWrite(const std::string& transcript) {
  std::FILE* input = fmemopen(const_cast<char*>(transcript.data()), transcript.size(), "rb");
  if (!input) return;
  std::FILE* output = std::fopen("/dev/null", "wb");
  try {
    const Session session = readTranscript(input, "the transcript");
    if (output) {
      writePage(session, output, "/dev/null");
      // And beside itself, as a page of two (a name of bytes as read, too).
      writeSideBySidePage({&session, transcript.substr(0, 40)}, {&session, "b"}, output, "/dev/null");
    }
  } catch (const TranscriptError&) {
  }
  if (output) std::fclose(output);
  std::fclose(input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.empty()) return 0;
  readAndWrite(bytes);
  // The same bytes after the start of a session of 7 slots with cat in slot 5.
  static const std::string start = [] {
    using namespace texts;
    std::string session;
    for (std::string_view part : {kBanner, kSizePrompt, kRange, std::string_view("6\n"), kKeyPrompt, kHashed,
                                  std::string_view("5\n"), kStoring, std::string_view("cat"), kAtLocation,
                                  std::string_view("5\n")}) {
      session += part;
    }
    for (int slot = 0; slot < 7; ++slot) (session += slot == 5 ? "cat" : "") += kSeparator;
    return session + "\n" + std::string(kLoadFactor) + "0.142857\n";
  }();
  readAndWrite(start + bytes);
  return 0;
}
