// Quoting bytes from a transcript for a one-line message on a terminal.
#pragma once

#include <string>
#include <string_view>

// bytes in double quotes, with ", \ and the line break, tab and carriage
// return escaped as in C, and every other byte below 0x20 or from 0x7F on as
// \xNN, so the message stays one line of printable ASCII.
std::string quote(std::string_view bytes);
