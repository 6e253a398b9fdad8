// The slider's drawing: the track is composed into the background surface (img1) from
// BackBitmap, split at the knob's leading edge, and a knob half of SliderBitmap is copied into the
// knob surface (img2). Every copy is one unscaled CopyRect. Nothing is drawn for an orientation
// other than 0 (horizontal) and 1 (vertical).
#pragma once

#include <cstdint>

#include "app/settings.h"
#include "app/skins.h"
#include "framework/control.h"
#include "framework/image.h"

namespace quenbrel {

// What the drawing works on; all of it belongs to the plug-in window.
struct SliderView {
  const Settings& settings;
  const SkinBitmaps& skins;
  TControl& window;  // its height is H of the geometry
  TImage& img1;      // background: shows the track
  TImage& img2;      // knob
};

// Composes the background surface split at the knob's leading edge e (its left edge, or its top
// edge in the vertical slider): the filled track half between the track's start and e, the
// empty track half beyond. Does not repaint.
void DrawTrack(const SliderView& view, std::int32_t e);

// On a background surface that shows the track drawn at leading edge from, draws only what
// changes when the edge moves to to: the strip between the two. The surface then shows what
// DrawTrack(view, to) draws, for the cost of the strip rather than of the whole track.
void DrawTrackChange(const SliderView& view, std::int32_t from, std::int32_t to);

// Copies the pressed or the idle knob half to (0, 0) of the knob surface. Does not repaint.
void DrawKnob(const SliderView& view, bool pressed);

// Sizes the window and img1 from the skins, places and sizes img2 for volume, draws the track
// at the knob's leading edge and the idle knob, and repaints img1 (and, vertically, then img2).
void LayOutSlider(const SliderView& view, std::uint16_t volume);

}  // namespace quenbrel
