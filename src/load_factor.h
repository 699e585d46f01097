// The load factor's figure, worked out and written as the dialogue does: for
// the program that writes it and the viewer that checks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// bucketsUsed / M in float arithmetic: M rounded to a float, the quotient
// of the two floats rounded to a float, the same on every system, the x87
// of 32-bit x86 among them (which would otherwise carry both wider than a
// float). REQUIRES: M >= 1.
float loadFactor(float bucketsUsed, std::int32_t M);

// x as a stream's default floating-point format writes it, %g: 6 significant
// digits, trailing zeros and a trailing point dropped, an exponent of two
// digits or more where one is used.
struct GeneralText {
  char bytes[32];
  std::size_t size;
  operator std::string_view() const { return std::string_view(bytes, size); }
};
GeneralText generalText(double x);
