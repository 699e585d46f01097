#include "load_factor.h"

#include <charconv>

float loadFactor(float bucketsUsed, std::int32_t M) {
  // Through memory, so that what is returned has been rounded to a float.
  const volatile float quotient = bucketsUsed / static_cast<float>(M);
  return quotient;
}

GeneralText generalText(double x) {
  GeneralText text{};
  const auto result = std::to_chars(text.bytes, text.bytes + sizeof text.bytes, x, std::chars_format::general, 6);
  text.size = static_cast<std::size_t>(result.ptr - text.bytes);
  return text;
}
