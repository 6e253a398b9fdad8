// Slider geometry and volume mapping: where the knob stands for a volume, which volume a knob
// place stands for, and where the track lies. Pure arithmetic over the settings and skin sizes.
//
// The track offset u is the knob's place along the track: its left edge in a horizontal slider,
// and in a vertical one the distance from the window's bottom edge up to the knob's bottom edge,
// so that a higher volume stands higher. u runs from sx1 (volume 0) to sx2 (volume 65535).
//
// Conversions round to the nearest integer, an exact half to the even neighbour, computed
// exactly in 64-bit integers. Pixel results that could leave the 32-bit range are computed in
// 64 bits and wrapped to signed 32 bits (two's complement).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/geometry.h"

namespace quenbrel {

// What the geometry reads: the settings orientation, sy, sx1, sx2 and the skin sizes as held
// (turned for a vertical slider).
struct SliderMetrics {
  std::int32_t orientation = 0, sy = 0, sx1 = 0, sx2 = 0;
  std::int32_t backWidth = 0, backHeight = 0, sliderWidth = 0, sliderHeight = 0;

  bool Horizontal() const { return orientation == 0; }
  bool Vertical() const { return orientation == 1; }
  bool HasSlider() const { return orientation == 0 || orientation == 1; }

  // BW by BH/2 (horizontal), or BW/2 by BH (any other orientation, whose skins are turned);
  // halves rounded down.
  Size WindowSize() const;
  // SW/2 by SH (horizontal), or SW by SH/2 (any other orientation); halves rounded down.
  Size KnobSize() const;
};

// The height H that the vertical slider's flip (H - u - SH/2) is measured in: the laid-out
// slider's, BH, which is the window's height only until the anchoring makes the window as high
// as the screen. The track, the knob and the presses stay where the skin is drawn either way.
std::int32_t SliderHeight(const SliderMetrics&);

// sx1 + round(volume * (sx2 - sx1) / 65535), wrapped to 32 bits.
std::int32_t KnobOffsetForVolume(const SliderMetrics&, std::uint16_t volume);

// The low 16 bits of round((offset - sx1) * 65535 / (sx2 - sx1)); for offsets from sx1 to sx2
// that is 0..65535. nullopt for a track of zero length (sx2 == sx1), which has no volume.
std::optional<std::uint16_t> VolumeForKnobOffset(const SliderMetrics&, std::int32_t offset);

// The knob control's bounds for a track offset: (offset, sy, SW/2, SH) horizontally,
// (sy, H - offset - SH/2, SW, SH/2) vertically; an empty Rect without a slider.
Rect KnobBoundsForOffset(const SliderMetrics&, std::int32_t windowHeight, std::int32_t offset);

// Whether p lies in the track rectangle, every bound included: along the track it spans the
// places the knob's leading edge can take, across it the knob and one pixel more. False without
// a slider, and whenever sx2 < sx1.
bool IsOnTrack(const SliderMetrics&, std::int32_t windowHeight, Point p);

// The part of the track rectangle that the laid-out window shows, in its client coordinates:
// for sx2 < sx1 the rectangle between the two ends (where the knob goes, though no press sets
// the volume there). nullopt without a slider, or where nothing of the track lies in the window.
std::optional<Rect> VisibleTrack(const SliderMetrics&);

// The track offset of a knob whose leading edge is e (left edge, or top edge: H - e - SH/2).
// Both conversions are the identity unless the slider is vertical; the vertical one is its own
// inverse, also where it wraps.
std::int32_t TrackOffsetForLeadingEdge(const SliderMetrics&, std::int32_t windowHeight,
                                       std::int32_t e);

// The leading edge of a knob at track offset u (u, or H - u - SH/2).
std::int32_t LeadingEdgeForTrackOffset(const SliderMetrics&, std::int32_t windowHeight,
                                       std::int32_t u);

}  // namespace quenbrel
