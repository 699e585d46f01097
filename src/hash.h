// The folding hash that turns a key word into its home slot.
#pragma once

#include <cstdint>
#include <string_view>

// Sums the bytes of s, each read as a signed 8-bit value, widened with its
// sign and shifted left by 0, 8, 16, 24, 0, 8, ... bits by position;
// all arithmetic wraps modulo 2^32.
std::uint32_t fold(std::string_view s);

// fold(s) mod n as unsigned 32-bit division: a slot in 0..n-1. Needs n >= 1.
std::int32_t myHash(std::string_view s, std::int32_t n);
