// libFuzzer target: reads any bytes as a transcript and writes the page of
// whatever session comes out, alone and beside itself. The reader must either give a session or throw
// TranscriptError; the input is also tried with valid sessions in front, so
// the fuzzer gets past the banner and size dialogue.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dialogue_texts.h"
#include "hash.h"
#include "load_factor.h"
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

// A session of M slots up to the end of its first step, which stores cat.
std::string sessionStart(std::int32_t M) {
  using namespace texts;
  const std::int32_t home = myHash("cat", M);
  std::string session;
  for (std::string_view part : {kBanner, kSizePrompt, kRange}) session += part;
  session += std::to_string(M - 1) + "\n";
  for (std::string_view part : {kKeyPrompt, kHashed}) session += part;
  session += std::to_string(home) + "\n";
  (session += kStoring) += "cat";
  (session += kAtLocation) += std::to_string(home) + "\n";
  for (std::int32_t slot = 0; slot < M; ++slot) (session += slot == home ? "cat" : "") += kSeparator;
  return session + "\n" + std::string(kLoadFactor) + std::string(generalText(loadFactor(1.0f, M))) + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.empty()) return 0;
  readAndWrite(bytes);
  // The same bytes after the start of a session of one word, cat: in 7
  // slots, whose listings are compared whole, and in 200, whose listings are
  // compared run by run.
  static const std::string starts[] = {sessionStart(7), sessionStart(200)};
  for (const std::string& start : starts) readAndWrite(start + bytes);
  return 0;
}
