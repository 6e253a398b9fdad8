#include "app/wheel_step.h"

#include <gtest/gtest.h>

#include <vector>

namespace quenbrel {
namespace {

TEST(VolumeAfterWheel, ATwentiethPerNotchRoundedAndClamped) {
  struct Case {
    std::uint16_t volume;
    std::int32_t delta;
    std::uint16_t expected;
  };
  const std::vector<Case> cases = {
      {0, 120, 3277},                         // 3276.75 to the nearest
      {3277, -120, 0},                        // 0.25
      {32768, 120, 36045},                    // 36044.75
      {32768, -120, 29491},                   // 29491.25
      {0, 240, 6554},                         // two notches at once: 6553.5, a half to the even one
      {65000, 120, 65535},                    // clamped at full
      {65535, 120, 65535},  {1000, -120, 0},  // clamped at silence
      {0, -120, 0},         {10000, 60, 11638},  // half a notch of a fine wheel: 1638.375
      {10000, 0, 10000},    {0, 32767, 65535},   // the largest deltas a message carries
      {65535, -32768, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(VolumeAfterWheel(cases[i].volume, cases[i].delta), cases[i].expected) << "case " << i;
}

TEST(VolumeAfterWheel, TwentyNotchesCrossTheWholeRange) {
  std::uint16_t up = 0, down = 65535;
  for (int i = 0; i < 20; ++i) {
    up = VolumeAfterWheel(up, 120);
    down = VolumeAfterWheel(down, -120);
  }
  EXPECT_EQ(up, 65535);
  EXPECT_EQ(down, 0);
  EXPECT_LT(VolumeAfterWheel(0, 19 * 120), 65535);
}

}  // namespace
}  // namespace quenbrel
