// hashprobe: narrates, step by step, how key words go into a fixed-size hash
// table of strings with open addressing and probing in steps of 5.

#include <cstdio>
#include <cstdlib>
#include <new>

#include "console.h"
#include "dialogue.h"
#include "exit_status.h"

namespace {

// Called when an allocation fails anywhere but in making the table: the
// lines written so far go out (not a line cut short), one line on standard
// error says why the program stops, and it ends with status 2. One path for every build, with exceptions or without (the
// WebAssembly C++ library has none), since the handler never returns.
[[noreturn]] void endOutOfMemory() {
  static bool ending = false;
  if (!ending) {
    ending = true;  // a failure while flushing comes back here: not twice
    flushWholeLines();
  }
  std::fputs("hashprobe: out of memory\n", stderr);
  std::_Exit(kFailed);
}

}  // namespace

int main() {
  std::set_new_handler(endOutOfMemory);
  return runDialogue();
}
