// libFuzzer target: reads any bytes as a transcript and writes the page of
// whatever session comes out, alone and beside itself. The reader must either give a session or throw
// TranscriptError; the input is also tried with a valid session in front, so
// the fuzzer gets past the banner and size dialogue.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "page_writer.h"
#include "transcript_reader.h"

namespace {

void readAndWrite(const std::string& transcript) {
  std::FILE* input = fmemopen(const_cast<char*>(transcript.data()), transcript.size(), "rb");
  if (!input) return;
  std::FILE* output = std::fopen("/dev/null", "wb");
  try {
    const Session session = readTranscript(input);
    int error = 0;
    if (output) writePage(session, output, &error);
    // And beside itself, as a page of two (a name of bytes as read, too).
    if (output) writeSideBySidePage({&session, transcript.substr(0, 40)}, {&session, "b"}, output, &error);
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
  static const std::string start =
      "Hash Table - Random Probing (Drovix Start)\n"
      "Enter an INTEGER SIZE for your hash table (ex M=10): "
      "Your hash function will create values from zero to 6\n"
      "\nEnter a key word to insert: Your key word hashed to 5\n"
      "storing cat at location 5\n, , , , , cat, , \nTable load factor = 0.142857\n";
  readAndWrite(start + bytes);
  return 0;
}
