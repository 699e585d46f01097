/*
 * Turns any bytes into printable ASCII in one pass, so UTF-8 text comes out as one \xNN for each
 * byte.
 */
#include "quote.h"

std::string quote(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : bytes) {
    // Unsigned, so that 0xE9 indexes kHex at 14 and 9; a negative value would index outside it.
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      case '\r': quoted += "\\r"; break;
      default:
        if (byte < 0x20 || byte >= 0x7F) {
          quoted += "\\x";
          quoted += kHex[byte >> 4];
          quoted += kHex[byte & 15];
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}
