#include "hash.h"

namespace {

// A byte read as signed, whatever the signedness of char here, and widened
// with its sign: 0x00..0x7F give 0..127, 0x80..0xFF give 0xFFFFFF80..0xFFFFFFFF.
std::uint32_t signWidened(char c) {
  const std::uint32_t byte = static_cast<unsigned char>(c);
  return (byte ^ 0x80u) - 0x80u;
}

}  // namespace

std::uint32_t fold(std::string_view s) {
  std::uint32_t sum = 0;
  const std::size_t whole = s.size() - s.size() % 4;
  // Four positions at a time, so the shifts are constants the compiler can vectorize.
  for (std::size_t i = 0; i < whole; i += 4) {
    sum += signWidened(s[i]) + (signWidened(s[i + 1]) << 8) + (signWidened(s[i + 2]) << 16) +
           (signWidened(s[i + 3]) << 24);
  }
  for (std::size_t i = whole; i < s.size(); ++i) sum += signWidened(s[i]) << (8 * (i % 4));
  return sum;
}

std::int32_t myHash(std::string_view s, std::int32_t n) {
  return static_cast<std::int32_t>(fold(s) % static_cast<std::uint32_t>(n));
}
