// What the browser page needs of the viewer, made once at build time by the
// viewer's own page writer: the page for a session not begun, which the page
// shows in its frame and feeds each step, and the dialogue's texts and rules,
// by which its worker reads the program's output as it comes
// (page/rules/session_stream.js). A WASI command, run under node by
// make_view_data.mjs; it writes, on standard output, the JSON object
// {"page": the page, "dialogue": {texts, collisionLimit, probeStep}}, with
// nothing in it that would end or begin markup, so that hashprobe.html
// carries it as it is in a script element of its own.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "page_writer.h"
#include "view_errors.h"

int main() {
  char* page = nullptr;
  std::size_t pageSize = 0;
  std::FILE* output = open_memstream(&page, &pageSize);
  if (output == nullptr) {
    std::fputs("view_data: no memory for the page\n", stderr);
    return EXIT_FAILURE;
  }
  try {
    writePage(Session{}, output, "writing the view");
  } catch (const SystemError& error) {
    std::fprintf(stderr, "view_data: %s\n", error.what());
    return EXIT_FAILURE;
  }
  std::fclose(output);
  std::string data = "{\"page\":\"";
  appendJsonString(data, std::string_view(page, pageSize));
  std::free(page);
  data += "\",\"dialogue\":";
  appendDialogue(data);
  data += "}\n";
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0) {
    std::perror("view_data: standard output");
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
