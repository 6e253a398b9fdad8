#include "app/slider_geometry.h"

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
  const auto between = [](std::int64_t low, std::int64_t value, std::int64_t high) {
    return low <= value && value <= high;
  };
  if (m.Horizontal()) {
    return between(m.sx1, p.x, m.sx2) && between(m.sy, p.y, std::int64_t{m.sy} + m.sliderHeight);
  }
  return between(m.sy, p.x, std::int64_t{m.sy} + m.sliderWidth) &&
         between(FlipVertically(m, windowHeight, m.sx2), p.y,
                 FlipVertically(m, windowHeight, m.sx1));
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
