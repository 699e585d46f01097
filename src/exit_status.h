// The exit statuses of hashprobe, the same wherever the program ends: at the
// end of the dialogue or in the console when output cannot be written. The
// browser page's pane says what each means (web/terminal.js, meaningOf).
#pragma once

enum ExitStatus : int {
  kInputEnded = 0,  // the input ended while a key word was awaited
  kAborted = 1,     // an insertion met the collision limit
  kFailed = 2,      // no table was made, input or output failed, or memory ran out
};
