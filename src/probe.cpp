#include "probe.h"

#include <cstdint>

#include "console.h"
#include "dialogue_texts.h"

std::int32_t probeLinear(std::int32_t collisions, std::int32_t M) {
  put(texts::kProbe);
  putNumber(collisions);
  put(texts::kProbeEnd);
  flushOutput();
  // In 64 bits, so that no count can overflow the product.
  return static_cast<std::int32_t>(collisions * std::int64_t{kProbeStep} % M);
}

std::int32_t probeLocation(std::int32_t bucketId, std::int32_t offset, std::int32_t M) {
  return static_cast<std::int32_t>((std::int64_t{bucketId} + offset) % M);
}

std::int32_t probeRandom(std::int32_t /*M*/) { return -1; }
