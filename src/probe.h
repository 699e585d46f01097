// The probe step functions: the offset from the home slot for a collision.
#pragma once

#include <cstdint>

// Writes the probe line for the collisions-th collision (texts::kProbe, the
// count, texts::kProbeEnd) and returns collisions * kProbeStep mod M, an
// offset in 0..M-1 for collisions >= 1, M >= 1.
std::int32_t probeLinear(std::int32_t collisions, std::int32_t M);

// (bucketId + offset) mod M for a home slot and an offset in 0..M-1,
// computed wide enough that the sum cannot overflow for any M.
std::int32_t probeLocation(std::int32_t bucketId, std::int32_t offset, std::int32_t M);

// The random step, never used: returns -1 for every M and writes nothing.
std::int32_t probeRandom(std::int32_t M);
