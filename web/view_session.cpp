// hashprobe-view's reader and page writer, built for the browser page's
// worker: a transcript in, the viewer's page for it out, made by the very
// code that makes hashprobe-view's pages; and the dialogue's texts and rules
// as the page data states them, by which the worker reads the program's
// output as it comes (view/session_stream.js).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "page_writer.h"
#include "transcript_reader.h"

namespace {

std::string result;

}  // namespace

extern "C" {

// A buffer of size bytes for the transcript, the module's own memory.
__attribute__((export_name("view_buffer"))) char* viewBuffer(std::size_t size) {
  return static_cast<char*>(std::malloc(size > 0 ? size : 1));
}

// Reads the transcript in bytes[0, size), then frees bytes. Returns 0 with
// the page in the result, 1 with the reader's message for a transcript that
// breaks the rules, 2 when the page could not be made.
// REQUIRES: bytes came from view_buffer.
__attribute__((export_name("view_page"))) int viewPage(char* bytes, std::size_t size) {
  result.clear();
  int status = 0;
  std::FILE* input = size > 0 ? fmemopen(bytes, size, "rb") : nullptr;
  char* page = nullptr;
  std::size_t pageSize = 0;
  std::FILE* output = open_memstream(&page, &pageSize);
  if ((size > 0 && input == nullptr) || output == nullptr) {
    result = "no memory for the view";
    status = 2;
  } else {
    try {
      const Session session = size > 0 ? readTranscript(input, "reading the transcript", size) : Session{};
      writePage(session, output, "writing the view");
      result.assign(page, pageSize);
    } catch (const TranscriptError& error) {
      result = error.what();
      status = 1;
    } catch (const SystemError& error) {
      result = error.what();
      status = 2;
    }
  }
  if (input != nullptr) std::fclose(input);
  if (output != nullptr) std::fclose(output);
  std::free(page);
  std::free(bytes);
  return status;
}

// Puts the dialogue's texts and rules in the result as JSON: {texts,
// collisionLimit, probeStep}, as a page's data has them.
__attribute__((export_name("view_dialogue"))) void viewDialogue() {
  result.clear();
  appendDialogue(result);
}

// The last page, message or dialogue, and its length.
__attribute__((export_name("view_result"))) const char* viewResult() { return result.data(); }
__attribute__((export_name("view_result_size"))) std::size_t viewResultSize() { return result.size(); }

}  // extern "C"
