#include "hash.h"

#include <cstring>

namespace {

// A byte read as signed, whatever the signedness of char here, and widened
// with its sign: 0x00..0x7F give 0..127, 0x80..0xFF give 0xFFFFFF80..0xFFFFFFFF.
std::uint32_t signWidened(char c) {
  const std::uint32_t byte = static_cast<unsigned char>(c);
  return (byte ^ 0x80u) - 0x80u;
}

// The four bytes at p as a little-endian number: byte k shifted left by 8k
// bits, as the fold shifts the byte at position k of a group of four.
std::uint32_t littleEndianAt(const char* p) {
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
#else
  // Wherever the byte order is not known to be little-endian, byte by byte.
  const auto byte = [p](int k) { return std::uint32_t{static_cast<unsigned char>(p[k])}; };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
#endif
}

// The fold of a group of four bytes read as word. A byte b sign-widened is
// b for 0x00..0x7F and b - 0x100 for 0x80..0xFF: its low seven bits less its
// high bit. Shifted by its position, so the whole group at once is its low
// bits less its high bits (and 0x100 << 24 falls off, as it must).
std::uint32_t groupFold(std::uint32_t word) { return (word & 0x7F7F7F7Fu) - (word & 0x80808080u); }

}  // namespace

std::uint32_t fold(std::string_view s) {
  const char* const bytes = s.data();
  const std::size_t whole = s.size() - s.size() % 16;
  // Four groups of four apart, so that the sums need not wait on each other
  // and a compiler can make them one vector.
  std::uint32_t sums[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < whole; i += 16) {
    for (std::size_t k = 0; k < 4; ++k) sums[k] += groupFold(littleEndianAt(bytes + i + 4 * k));
  }
  std::uint32_t sum = sums[0] + sums[1] + sums[2] + sums[3];
  std::size_t i = whole;
  for (; i + 4 <= s.size(); i += 4) sum += groupFold(littleEndianAt(bytes + i));
  for (; i < s.size(); ++i) sum += signWidened(bytes[i]) << (8 * (i % 4));
  return sum;
}

std::int32_t myHash(std::string_view s, std::int32_t n) {
  return static_cast<std::int32_t>(fold(s) % static_cast<std::uint32_t>(n));
}
