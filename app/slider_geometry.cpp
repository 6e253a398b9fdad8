#include "app/slider_geometry.h"

#include <algorithm>
#include <utility>

namespace quenbrel {
namespace {

constexpr std::int64_t kFullVolume = 65535;

// Half of a size, rounded down (also for a negative size).
std::int32_t HalfDown(std::int32_t value) { return value >> 1; }

// numerator / denominator rounded to the nearest integer, an exact half to the even neighbour.
// The operands stay far enough from the 64-bit limits here (|numerator| < 2^49, |denominator|
// <= 2^32) that no intermediate overflows.
std::int64_t DivideRoundingHalfToEven(std::int64_t numerator, std::int64_t denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  std::int64_t quotient = numerator / denominator;
  std::int64_t remainder = numerator % denominator;
  if (remainder < 0) {  // make the quotient the floor, with 0 <= remainder < denominator
    --quotient;
    remainder += denominator;
  }
  const std::int64_t twiceRemainder = 2 * remainder;
  if (twiceRemainder > denominator || (twiceRemainder == denominator && (quotient & 1) != 0)) {
    ++quotient;
  }
  return quotient;
}

std::int64_t TrackLength(const SliderMetrics& m) { return std::int64_t{m.sx2} - m.sx1; }

// H - value - SH/2: turns a vertical track offset into a top edge and back.
std::int64_t FlipVertically(const SliderMetrics& m, std::int32_t windowHeight, std::int64_t value) {
  return std::int64_t{windowHeight} - value - HalfDown(m.sliderHeight);
}

// The track rectangle's bounds, every one included, in 64 bits: along the track from the leading
// edge at sx1 to the one at sx2 (for sx2 < sx1 the first bound lies past the second), across it
// from sy to sy plus the knob's size.
struct TrackSpan {
  std::int64_t left, right, top, bottom;
};

TrackSpan TrackSpanOf(const SliderMetrics& m, std::int32_t windowHeight) {
  if (m.Horizontal()) return {m.sx1, m.sx2, m.sy, std::int64_t{m.sy} + m.sliderHeight};
  return {m.sy, std::int64_t{m.sy} + m.sliderWidth, FlipVertically(m, windowHeight, m.sx2),
          FlipVertically(m, windowHeight, m.sx1)};
}

}  // namespace

Size SliderMetrics::WindowSize() const {
  if (Horizontal()) return {backWidth, HalfDown(backHeight)};
  return {HalfDown(backWidth), backHeight};
}

Size SliderMetrics::KnobSize() const {
  if (Horizontal()) return {HalfDown(sliderWidth), sliderHeight};
  return {sliderWidth, HalfDown(sliderHeight)};
}

std::int32_t SliderHeight(const SliderMetrics& m) { return m.WindowSize().height; }

std::int32_t KnobOffsetForVolume(const SliderMetrics& m, std::uint16_t volume) {
  return WrapTo32(m.sx1 + DivideRoundingHalfToEven(volume * TrackLength(m), kFullVolume));
}

std::optional<std::uint16_t> VolumeForKnobOffset(const SliderMetrics& m, std::int32_t offset) {
  const std::int64_t length = TrackLength(m);
  if (length == 0) return std::nullopt;
  const std::int64_t volume =
      DivideRoundingHalfToEven((std::int64_t{offset} - m.sx1) * kFullVolume, length);
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(volume));
}

Rect KnobBoundsForOffset(const SliderMetrics& m, std::int32_t windowHeight, std::int32_t offset) {
  if (!m.HasSlider()) return {};
  const Size knob = m.KnobSize();
  if (m.Horizontal()) return {offset, m.sy, knob.width, knob.height};
  return {m.sy, WrapTo32(FlipVertically(m, windowHeight, offset)), knob.width, knob.height};
}

bool IsOnTrack(const SliderMetrics& m, std::int32_t windowHeight, Point p) {
  if (!m.HasSlider()) return false;
  const TrackSpan track = TrackSpanOf(m, windowHeight);
  return track.left <= p.x && p.x <= track.right && track.top <= p.y && p.y <= track.bottom;
}

std::optional<Rect> VisibleTrack(const SliderMetrics& m) {
  if (!m.HasSlider()) return std::nullopt;
  const Size window = m.WindowSize();
  TrackSpan track = TrackSpanOf(m, SliderHeight(m));
  if (track.left > track.right) std::swap(track.left, track.right);
  if (track.top > track.bottom) std::swap(track.top, track.bottom);
  const std::int64_t left = std::max<std::int64_t>(track.left, 0);
  const std::int64_t top = std::max<std::int64_t>(track.top, 0);
  const std::int64_t right = std::min<std::int64_t>(track.right + 1, window.width);
  const std::int64_t bottom = std::min<std::int64_t>(track.bottom + 1, window.height);
  if (left >= right || top >= bottom) return std::nullopt;
  return Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
              static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

std::int32_t TrackOffsetForLeadingEdge(const SliderMetrics& m, std::int32_t windowHeight,
                                       std::int32_t e) {
  if (!m.Vertical()) return e;
  return WrapTo32(FlipVertically(m, windowHeight, e));
}

std::int32_t LeadingEdgeForTrackOffset(const SliderMetrics& m, std::int32_t windowHeight,
                                       std::int32_t u) {
  if (!m.Vertical()) return u;
  return WrapTo32(FlipVertically(m, windowHeight, u));
}

}  // namespace quenbrel
