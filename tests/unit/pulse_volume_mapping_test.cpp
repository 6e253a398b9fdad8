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

// Destination 0 follows the default sink: a caller that learned two or six channels of an
// earlier default sink is served on a mono, stereo or surround one by Left and Right.
TEST(PulseVolumeMapping, ALineThatServesLearnedCountsTakesLeftAndRightOfThem) {
  struct Case {
    const char* name;
    Sides sides;
    Values written;
    std::vector<std::uint32_t> server;  // what the write sends
    Values readBack;                    // the same count read while the server keeps it
    std::size_t otherCount;
    Values otherRead;  // another count read after a change elsewhere to 500 on every channel
  };
  const std::uint32_t v1 = ServerVolumeFromMixer(1000), v3 = ServerVolumeFromMixer(3000);
  const Case cases[] = {
      {"a pair on mono: the louder", {M}, {1000, 3000}, {v3}, {1000, 3000}, 2, {500, 500}},
      {"six on mono",
       {M},
       {1000, 3000, 3000, 3000, 3000, 3000},
       {v3},
       {1000, 3000, 3000, 3000, 3000, 3000},
       6,
       {500, 500, 500, 500, 500, 500}},
      {"six on stereo: the first two",
       {L, R},
       {1000, 3000, 7, 7, 7, 7},
       {v1, v3},
       {1000, 3000, 7, 7, 7, 7},
       8,
       {500, 500, 500, 500, 500, 500, 500, 500}},
      {"eight on 5.1: by side",
       {L, R, M, M, L, R},
       {1000, 3000, 0, 0, 0, 0, 0, 0},
       {v1, v3, v3, v3, v1, v3},
       {1000, 3000, 0, 0, 0, 0, 0, 0},
       4,
       {500, 500, 500, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<VolumeWrite> write =
        PlanVolumeWrite(c.written, c.sides, LearnedCounts::kServed);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->serverVolumes, c.server);
    EXPECT_FALSE(PlanVolumeWrite(c.written, c.sides));  // elsewhere the count stays refused
    EXPECT_EQ(ReadVolume(c.server, c.sides, c.written.size(), &*write, LearnedCounts::kServed),
              c.readBack);
    const std::vector<std::uint32_t> changed(c.sides.size(), ServerVolumeFromMixer(500));
    EXPECT_EQ(ReadVolume(changed, c.sides, c.otherCount, &*write, LearnedCounts::kServed),
              c.otherRead);
    EXPECT_FALSE(ReadVolume(changed, c.sides, c.otherCount, nullptr));
  }
  // A read after a change elsewhere gives Left and Right, then the louder of them.
  EXPECT_EQ(ReadVolume(std::vector<std::uint32_t>{v1, v3}, Sides{L, R}, 4, nullptr,
                       LearnedCounts::kServed),
            (Values{1000, 3000, 3000, 3000}));
  // The line's own shapes keep their rules, and counts beyond any sink's stay refused.
  EXPECT_EQ(ReadVolume(std::vector<std::uint32_t>{v3, 0}, Sides{L, R}, 2, nullptr,
                       LearnedCounts::kServed),
            (Values{3000, 0}));
  EXPECT_FALSE(
      PlanVolumeWrite(Values(kMaxServerChannels + 1, 1), Sides{L, R}, LearnedCounts::kServed));
}

}  // namespace
}  // namespace quenbrel::platform::pulse
