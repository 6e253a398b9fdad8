#include "app/slider_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace quenbrel {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The built-in skins (background 100 by 28, knob 10 by 11) with the default settings.
SliderMetrics BuiltInHorizontal() {
  SliderMetrics m;
  m.orientation = 0;
  m.sy = 2;
  m.sx1 = 2;
  m.sx2 = 96;
  m.backWidth = 100;
  m.backHeight = 28;
  m.sliderWidth = 10;
  m.sliderHeight = 11;
  return m;
}

// The same, turned a quarter for the vertical slider.
SliderMetrics BuiltInVertical() {
  SliderMetrics m = BuiltInHorizontal();
  m.orientation = 1;
  m.backWidth = 28;
  m.backHeight = 100;
  m.sliderWidth = 11;
  m.sliderHeight = 10;
  return m;
}

SliderMetrics Track(std::int32_t sx1, std::int32_t sx2) {
  SliderMetrics m = BuiltInHorizontal();
  m.sx1 = sx1;
  m.sx2 = sx2;
  return m;
}

TEST(SliderGeometry, KnobOffsetForVolume) {
  struct Case {
    std::int32_t sx1, sx2;
    std::uint16_t volume;
    std::int32_t offset;
  };
  const std::vector<Case> cases = {
      {2, 96, 0, 2},
      {2, 96, 348, 2},
      {2, 96, 349, 3},
      {2, 96, 32767, 49},
      {2, 96, 32768, 49},
      {2, 96, 65534, 96},
      {2, 96, 65535, 96},
      {96, 2, 0, 96},
      {96, 2, 65535, 2},
      {96, 2, 32768, 49},
      {7, 7, 0, 7},
      {7, 7, 65535, 7},
      // The track length is taken in 64 bits: sx2 - sx1 here does not fit 32 bits.
      {kMin, kMax, 0, kMin},
      {kMin, kMax, 65535, kMax},
      {kMax, kMin, 65535, kMin},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(KnobOffsetForVolume(Track(c.sx1, c.sx2), c.volume), c.offset) << "case " << i;
  }
}

TEST(SliderGeometry, VolumeForKnobOffset) {
  struct Case {
    std::int32_t sx1, sx2, offset;
    std::uint16_t volume;
  };
  const std::vector<Case> cases = {
      {2, 96, 2, 0},
      {2, 96, 3, 697},
      {2, 96, 48, 32070},
      {2, 96, 49, 32768},  // 32767.5 goes to the even neighbour
      {2, 96, 95, 64838},
      {2, 96, 96, 65535},
      {0, 6, 1, 10922},  // from 10922.5
      {0, 6, 3, 32768},  // from 32767.5
      {0, 6, 5, 54612},  // from 54612.5
      // Off the track the low 16 bits of the rounded result remain.
      {2, 96, 97, 66232 - 65536},
      {2, 96, 1, 65536 - 697},
      {0, 6, -1, 65536 - 10922},  // -10922.5 goes to the even -10922
      {96, 2, 96, 0},
      {96, 2, 2, 65535},
      // Tracks longer than 32768 pixels: (u - sx1) * 65535 does not fit 32 bits.
      {0, 40000, 40000, 65535},
      {0, 40000, 20000, 32768},  // 32767.5
      {kMin, kMax, kMax, 65535},
      {kMin, kMax, kMin, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(VolumeForKnobOffset(Track(c.sx1, c.sx2), c.offset), c.volume) << "case " << i;
  }
}

TEST(SliderGeometry, ZeroLengthTrackHasNoVolume) {
  for (std::int32_t offset : {6, 7, 8, kMin, kMax}) {
    EXPECT_EQ(VolumeForKnobOffset(Track(7, 7), offset), std::nullopt) << "offset " << offset;
  }
}

// Every track offset turns into a volume that puts the knob back at that offset.
TEST(SliderGeometry, VolumeOfAnOffsetPlacesTheKnobThere) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> tracks = {{2, 96},
                                                                     {0, 6},
                                                                     {0, 1},
                                                                     {-50, 50},
                                                                     {96, 2},
                                                                     {0, 40000},
                                                                     {1, 65535},
                                                                     {kMax - 65534, kMax},
                                                                     {kMin, kMin + 30000}};
  for (const auto& [sx1, sx2] : tracks) {
    const SliderMetrics m = Track(sx1, sx2);
    const std::int32_t step = sx1 <= sx2 ? 1 : -1;
    for (std::int64_t u = sx1;; u += step) {
      const auto offset = static_cast<std::int32_t>(u);
      const std::optional<std::uint16_t> volume = VolumeForKnobOffset(m, offset);
      ASSERT_TRUE(volume.has_value()) << "track " << sx1 << ".." << sx2 << " offset " << offset;
      ASSERT_EQ(KnobOffsetForVolume(m, *volume), offset)
          << "track " << sx1 << ".." << sx2 << " volume " << *volume;
      if (u == sx2) break;
    }
  }
}

TEST(SliderGeometry, BuiltInSkinHorizontal) {
  const SliderMetrics m = BuiltInHorizontal();
  const std::int32_t height = m.WindowSize().height;
  EXPECT_EQ(m.WindowSize(), (Size{100, 14}));
  EXPECT_EQ(m.KnobSize(), (Size{5, 11}));
  EXPECT_EQ(KnobBoundsForOffset(m, height, 2), (Rect{2, 2, 5, 11}));
  EXPECT_EQ(KnobBoundsForOffset(m, height, 96), (Rect{96, 2, 5, 11}));
  EXPECT_EQ(TrackOffsetForLeadingEdge(m, height, 50), 50);
  EXPECT_EQ(LeadingEdgeForTrackOffset(m, height, 50), 50);
}

TEST(SliderGeometry, BuiltInSkinVertical) {
  const SliderMetrics m = BuiltInVertical();
  const std::int32_t height = m.WindowSize().height;
  EXPECT_EQ(m.WindowSize(), (Size{14, 100}));
  EXPECT_EQ(m.KnobSize(), (Size{11, 5}));
  EXPECT_EQ(KnobBoundsForOffset(m, height, 2), (Rect{2, 93, 11, 5}));
  EXPECT_EQ(KnobBoundsForOffset(m, height, 96), (Rect{2, -1, 11, 5}));  // one row above
  for (std::int32_t u : {2, 49, 96}) {
    EXPECT_EQ(LeadingEdgeForTrackOffset(m, height, u), 95 - u) << "offset " << u;
    EXPECT_EQ(TrackOffsetForLeadingEdge(m, height, 95 - u), u) << "offset " << u;
  }
}

TEST(SliderGeometry, TrackRectangle) {
  struct Case {
    SliderMetrics metrics;
    Point point;
    bool onTrack;
  };
  const SliderMetrics horizontal = BuiltInHorizontal();
  const SliderMetrics vertical = BuiltInVertical();
  SliderMetrics none = BuiltInVertical();
  none.orientation = 2;
  const std::vector<Case> cases = {
      // Horizontal: x 2..96, y 2..13.
      {horizontal, {2, 2}, true},
      {horizontal, {96, 13}, true},
      {horizontal, {1, 5}, false},
      {horizontal, {97, 5}, false},
      {horizontal, {50, 1}, false},
      {horizontal, {50, 14}, false},
      // Vertical: x 2..13, y -1..93.
      {vertical, {2, -1}, true},
      {vertical, {13, 93}, true},
      {vertical, {1, 50}, false},
      {vertical, {14, 50}, false},
      {vertical, {5, -2}, false},
      {vertical, {5, 94}, false},
      // No slider, no track.
      {none, {5, 50}, false},
      // Reversed track: never on it.
      {Track(96, 2), {50, 5}, false},
      {Track(96, 2), {96, 5}, false},
      {Track(96, 2), {2, 5}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(IsOnTrack(c.metrics, c.metrics.WindowSize().height, c.point), c.onTrack)
        << "case " << i;
  }
}

// What of the track rectangle the laid-out window shows: the rectangle of IsOnTrack, reversed
// ends put in order, cut to the window.
TEST(SliderGeometry, VisibleTrack) {
  struct Case {
    SliderMetrics metrics;
    std::optional<Rect> track;
  };
  SliderMetrics none = BuiltInHorizontal();
  none.orientation = 7;
  SliderMetrics low = BuiltInHorizontal();
  low.sy = 5;  // rows 5..16 of a window 14 high
  SliderMetrics outside = BuiltInHorizontal();
  outside.sy = 20;
  const std::vector<Case> cases = {
      {BuiltInHorizontal(), Rect{2, 2, 95, 12}},  // x 2..96, y 2..13
      {BuiltInVertical(), Rect{2, 0, 12, 94}},    // y -1..93 cut at the window's top
      {Track(96, 2), Rect{2, 2, 95, 12}},         // reversed: the same span
      {Track(40, 40), Rect{40, 2, 1, 12}},
      {Track(-10, 200), Rect{0, 2, 100, 12}},  // cut at both ends
      {low, Rect{2, 5, 95, 9}},
      {outside, std::nullopt},
      {Track(kMin, kMax), Rect{0, 2, 100, 12}},
      {none, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(VisibleTrack(cases[i].metrics), cases[i].track) << "case " << i;
  }
}

TEST(SliderGeometry, NoSliderHasNoKnobPlace) {
  SliderMetrics m = BuiltInVertical();
  m.orientation = 2;
  EXPECT_FALSE(m.HasSlider());
  EXPECT_EQ(KnobBoundsForOffset(m, 100, 50), Rect{});
}

// Far from the usual sizes the vertical flip wraps instead of overflowing, and stays its own
// inverse.
TEST(SliderGeometry, VerticalFlipWrapsAtTheLimits) {
  SliderMetrics m = BuiltInVertical();
  m.sliderHeight = kMax;
  for (std::int32_t height : {kMin, 0, kMax}) {
    for (std::int32_t u : {kMin, -1, 0, kMax}) {
      const std::int32_t edge = LeadingEdgeForTrackOffset(m, height, u);
      EXPECT_EQ(TrackOffsetForLeadingEdge(m, height, edge), u) << "height " << height;
      EXPECT_EQ(KnobBoundsForOffset(m, height, u).top, edge) << "height " << height;
    }
  }
  // (2^31 - 1) + 2^31 - (2^30 - 1) = 3 * 2^30, which wraps to -2^30.
  EXPECT_EQ(LeadingEdgeForTrackOffset(m, kMax, kMin), -(1 << 30));
}

}  // namespace
}  // namespace quenbrel
