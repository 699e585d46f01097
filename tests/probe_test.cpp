#include "probe.h"

#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"
#include "dialogue_texts.h"

namespace {

struct ProbeCase {
  std::int32_t collisions;
  std::int32_t M;
  std::int32_t offset;
};

const ProbeCase kProbeCases[] = {
    {1, 10, 5}, {2, 10, 0}, {3, 10, 5},          // a multiple of 5 reaches few slots
    {1, 3, 2},  {2, 3, 1},  {3, 3, 0},           // 5c mod 3 wraps
    {1, 1, 0},  {500, 1, 0}, {999, 1, 0},        // one slot: always slot 0 again
    {999, 1001, 4995 % 1001}, {999, 5000, 4995}, // the largest count the driver passes
    {999, 2147483647, 4995},
};

TEST(ProbeLinearTest, ReturnsFiveTimesTheCountModM) {
  for (const ProbeCase& c : kProbeCases) {
    ConsoleCapture capture;
    EXPECT_EQ(probeLinear(c.collisions, c.M), c.offset) << c.collisions << " mod " << c.M;
  }
}

// Its text is the dialogue's (the transcript tests check that, byte for
// byte); here, that the count goes into it in decimal and the line goes out.
TEST(ProbeLinearTest, WritesItsLineAndFlushesIt) {
  const auto line = [](const char* count) {
    return std::string(texts::kProbe) + count + std::string(texts::kProbeEnd);
  };
  ConsoleCapture capture;
  probeLinear(1, 10);
  EXPECT_EQ(capture.written(), line("1"));
  probeLinear(999, 7);
  EXPECT_EQ(capture.written(), line("1") + line("999"));
}

TEST(ProbeLocationTest, WrapsWithoutOverflow) {
  struct {
    std::int32_t bucketId, offset, M, location;
  } const cases[] = {
      {7, 5, 10, 2},
      {7, 0, 10, 7},
      {0, 0, 1, 0},
      {1000, 995, 1001, 994},
      // Past 2^31 - 1 before the reduction: a sum in 32 bits would go negative.
      {2147483646, 5, 2147483647, 4},
      {2147483646, 2147483646, 2147483647, 2147483645},
      {1073741824, 1073741824, 1073741825, 1073741823},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(probeLocation(c.bucketId, c.offset, c.M), c.location) << c.bucketId << " + " << c.offset;
  }
}

TEST(ProbeRandomTest, ReturnsMinusOneAndWritesNothing) {
  ConsoleCapture capture;
  for (std::int32_t M : {1, 10, 2147483647, 0, -5}) EXPECT_EQ(probeRandom(M), -1) << M;
  flushOutput();
  EXPECT_EQ(capture.written(), "");
}

}  // namespace
