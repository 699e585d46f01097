#include "load_factor.h"

#include <charconv>

float loadFactor(float bucketsUsed, std::int32_t M) {
  // Each operand and the quotient go through memory as floats. On the x87
  // (32-bit x86) a value in a register keeps 64 bits of mantissa until it
  // is stored: M above 2^24 would be divided exactly instead of as the float
  // it rounds to, and the quotient would not be rounded to a float, so the
  // 6th digit could differ from every other build's. Two stored floats
  // divided on the x87 and stored again give the correctly rounded float
  // quotient: 64 bits of mantissa are more than twice a float's 24, so the
  // second rounding cannot differ from a single one. Flags such as
  // -ffloat-store or -mfpmath=sse would do the same only in builds that set
  // them, and SSE arithmetic is not on every 32-bit x86 board.
  const volatile float used = bucketsUsed;
  const volatile float slots = static_cast<float>(M);
  const volatile float quotient = used / slots;
  return quotient;
}

GeneralText generalText(double x) {
  GeneralText text{};
  const auto result = std::to_chars(text.bytes, text.bytes + sizeof text.bytes, x, std::chars_format::general, 6);
  text.size = static_cast<std::size_t>(result.ptr - text.bytes);
  return text;
}
