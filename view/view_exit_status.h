// The exit statuses of hashprobe-view.
#pragma once

enum ViewExitStatus : int {
  kPageWritten = 0,      // the page was written (or help or the version shown)
  kNotATranscript = 1,   // the input is not a hashprobe transcript or contradicts itself
  kViewFailed = 2,       // a file could not be read or written, memory ran out, or the command line is wrong
};
