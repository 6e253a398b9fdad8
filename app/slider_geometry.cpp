#include "app/slider_geometry.h"

namespace quenbrel {

Size SliderMetrics::WindowSize() const { return {}; }
Size SliderMetrics::KnobSize() const { return {}; }

std::int32_t KnobOffsetForVolume(const SliderMetrics& m, std::uint16_t) { return m.sx1; }

std::optional<std::uint16_t> VolumeForKnobOffset(const SliderMetrics&, std::int32_t) {
  return std::nullopt;
}

Rect KnobBoundsForOffset(const SliderMetrics&, std::int32_t, std::int32_t) { return {}; }

bool IsOnTrack(const SliderMetrics&, std::int32_t, Point) { return false; }

std::int32_t TrackOffsetForLeadingEdge(const SliderMetrics&, std::int32_t, std::int32_t e) {
  return e;
}

std::int32_t LeadingEdgeForTrackOffset(const SliderMetrics&, std::int32_t, std::int32_t u) {
  return u;
}

}  // namespace quenbrel
