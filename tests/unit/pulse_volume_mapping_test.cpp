#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pulse/volume_mapping.h"

namespace quenbrel::platform::pulse {
namespace {

using Values = std::vector<std::uint16_t>;
using Sides = std::vector<ChannelSide>;
constexpr ChannelSide L = ChannelSide::kLeft;
constexpr ChannelSide R = ChannelSide::kRight;
constexpr ChannelSide M = ChannelSide::kMiddle;

// front-left, front-right, front-centre, LFE, rear-left, rear-right
const Sides kSurround51{L, R, M, M, L, R};

TEST(PulseVolumeMapping, ScaleIsLinearWithFullScaleAtTheServersNorm) {
  struct Case {
    std::uint16_t mixer;
    std::uint32_t server;
  };
  const Case cases[] = {{0, 0},         {1, 1},         {32767, 32767},
                        {32768, 32769}, {65534, 65535}, {65535, 0x10000}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ServerVolumeFromMixer(cases[i].mixer), cases[i].server) << "case " << i;
    EXPECT_EQ(MixerVolumeFromServer(cases[i].server), cases[i].mixer) << "case " << i;
  }
}

TEST(PulseVolumeMapping, ServerVolumesReadToNearestAndLouderThanNormIsFullScale) {
  struct Case {
    std::uint32_t server;
    std::uint16_t mixer;
  };
  const Case cases[] = {
      {32768, 32768},       // 50 %: exactly 32767.5, to the even neighbour
      {32770, 32769},       // 32769.49...
      {0xFFFF, 65534},      // 65534.00002
      {0x18000, 65535},     // 150 %
      {0xFFFFFFFF, 65535},  // far beyond anything the server allows
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(MixerVolumeFromServer(cases[i].server), cases[i].mixer) << "case " << i;
  }
}

TEST(PulseVolumeMapping, EveryMixerValueSurvivesTheWayThereAndBack) {
  for (std::uint32_t value = 0; value <= 65535; ++value) {
    const auto mixer = static_cast<std::uint16_t>(value);
    ASSERT_EQ(MixerVolumeFromServer(ServerVolumeFromMixer(mixer)), mixer) << value;
  }
}

TEST(PulseVolumeMapping, WritesSpreadOverTheChannelsBySide) {
  struct Case {
    Values values;
    Sides sides;
    std::optional<Values> channels;
  };
  const Case cases[] = {
      {{1000}, {M}, Values{1000}},
      {{1000}, kSurround51, Values(6, 1000)},
      {{1000, 3000}, {L, R}, Values{1000, 3000}},
      {{3000, 1000}, {R, L}, Values{1000, 3000}},  // by position, not by order
      {{1000, 3000}, kSurround51, Values{1000, 3000, 3000, 3000, 1000, 3000}},
      {{3000, 1000}, kSurround51, Values{3000, 1000, 3000, 3000, 3000, 1000}},
      {{1000, 3000}, {M, M}, Values{3000, 3000}},
      {{1, 2, 3, 4, 5, 6}, kSurround51, Values{1, 2, 3, 4, 5, 6}},
      {{1000, 3000}, {M}, std::nullopt},       // two values on a mono line
      {{1, 2, 3}, kSurround51, std::nullopt},  // neither 1, 2 nor one per channel
      {{}, {L, R}, std::nullopt},
      {{1000}, {}, std::nullopt},  // a line without channels
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ChannelValuesForWrite(cases[i].values, cases[i].sides), cases[i].channels)
        << "case " << i;
  }
}

TEST(PulseVolumeMapping, ReadsGatherTheLoudestChannelPerSide) {
  struct Case {
    Values channels;
    Sides sides;
    std::size_t count;
    std::optional<Values> values;
  };
  const Values surround{100, 200, 900, 50, 300, 150};
  const Case cases[] = {
      {surround, kSurround51, 1, Values{900}},
      {surround, kSurround51, 2, Values{300, 200}},  // the centre does not count for either side
      {surround, kSurround51, 6, surround},
      {{700, 400}, {M, M}, 2, Values{700, 700}},  // no side channels: the loudest for both
      {{700, 400}, {L, M}, 2, Values{700, 700}},
      {{400}, {M}, 1, Values{400}},
      {{400}, {M}, 2, std::nullopt},
      {surround, kSurround51, 3, std::nullopt},
      {surround, kSurround51, 0, std::nullopt},
      {{1, 2}, kSurround51, 2, std::nullopt},  // values and layout disagree
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(MixerValuesForRead(cases[i].channels, cases[i].sides, cases[i].count),
              cases[i].values)
        << "case " << i;
  }
}

TEST(PulseVolumeMapping, AWriteReadsBackAsWrittenWhileTheServerKeepsIt) {
  // On a line without side channels two different values cannot both be carried by the
  // server: both channels get the louder one. The read gives the written pair back anyway.
  const Sides sides{M, M};
  const std::optional<VolumeWrite> write = PlanVolumeWrite(Values{1000, 3000}, sides);
  ASSERT_TRUE(write);
  const std::vector<std::uint32_t> sent{ServerVolumeFromMixer(3000), ServerVolumeFromMixer(3000)};
  EXPECT_EQ(write->serverVolumes, sent);

  EXPECT_EQ(ReadVolume(sent, sides, 2, nullptr), (Values{3000, 3000}));
  EXPECT_EQ(ReadVolume(sent, sides, 2, &*write), (Values{1000, 3000}));
  EXPECT_EQ(ReadVolume(sent, sides, 1, &*write), (Values{3000}));

  // Once the server reports something else, that is what reads give.
  const std::vector<std::uint32_t> changed{ServerVolumeFromMixer(500), ServerVolumeFromMixer(3000)};
  EXPECT_EQ(ReadVolume(changed, sides, 2, &*write), (Values{3000, 3000}));
  EXPECT_EQ(ReadVolume(changed, sides, 1, &*write), (Values{3000}));
  EXPECT_EQ(ReadVolume(std::vector<std::uint32_t>{0x18000, 0}, sides, 1, &*write), (Values{65535}));
}

TEST(PulseVolumeMapping, AWriteOfOneValuePerChannelReadsBackPerChannelAndAsSides) {
  const std::optional<VolumeWrite> write =
      PlanVolumeWrite(Values{10, 20, 30, 40, 50, 60}, kSurround51);
  ASSERT_TRUE(write);
  EXPECT_EQ(ReadVolume(write->serverVolumes, kSurround51, 6, &*write),
            (Values{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(ReadVolume(write->serverVolumes, kSurround51, 2, &*write), (Values{50, 60}));
  EXPECT_EQ(ReadVolume(write->serverVolumes, kSurround51, 4, &*write), std::nullopt);
  EXPECT_FALSE(PlanVolumeWrite(Values{1, 2, 3}, kSurround51));
}

TEST(PulseVolumeMapping, ALineThatAcceptsPairsOnMonoTakesTheLouderAndReadsItTwice) {
  const Sides mono{M};
  const std::optional<VolumeWrite> pair =
      PlanVolumeWrite(Values{1000, 3000}, mono, PairOnMono::kAccepted);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->serverVolumes, std::vector<std::uint32_t>{ServerVolumeFromMixer(3000)});
  EXPECT_FALSE(PlanVolumeWrite(Values{1000, 3000}, mono));  // elsewhere the pair stays refused
  EXPECT_FALSE(PlanVolumeWrite(Values{1, 2, 3}, mono, PairOnMono::kAccepted));

  struct Case {
    std::uint32_t server;
    std::size_t count;
    const VolumeWrite* lastWrite;
    std::optional<Values> values;
  };
  const std::uint32_t kept = ServerVolumeFromMixer(3000);
  const Case cases[] = {
      {kept, 2, &*pair, Values{1000, 3000}},  // the pair written reads back unchanged
      {kept, 1, &*pair, Values{3000}},
      {ServerVolumeFromMixer(500), 2, &*pair, Values{500, 500}},  // changed elsewhere since
      {ServerVolumeFromMixer(500), 2, nullptr, Values{500, 500}},
      {ServerVolumeFromMixer(500), 3, nullptr, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ReadVolume(std::vector<std::uint32_t>{cases[i].server}, mono, cases[i].count,
                         cases[i].lastWrite, PairOnMono::kAccepted),
              cases[i].values)
        << "case " << i;
  }
  // A stereo line keeps its own rules.
  EXPECT_EQ(ReadVolume(std::vector<std::uint32_t>{kept, 0}, Sides{L, R}, 2, nullptr,
                       PairOnMono::kAccepted),
            (Values{3000, 0}));
}

}  // namespace
}  // namespace quenbrel::platform::pulse
