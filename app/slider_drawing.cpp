#include "app/slider_drawing.h"

#include <algorithm>
#include <limits>

#include "app/slider_geometry.h"
#include "framework/bitmap.h"

namespace quenbrel {

namespace {

// A - b as a copy extent: saturated rather than wrapped, since the copy clips it anyway and a
// wrapped (negative) extent would wrongly show nothing.
std::int32_t Extent(std::int32_t a, std::int32_t b) {
  const std::int64_t extent = static_cast<std::int64_t>(a) - b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      extent, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void DrawTrack(const SliderView& view, std::int32_t e) {
  const TBitmap& back = view.skins.BackBitmap;
  const int bw = back.Width();
  const int bh = back.Height();
  switch (view.settings.orientation) {
    case 0:  // filled half from the left edge to the knob, empty half from the knob on
      CopyRect(view.img1.Canvas(), 0, 0, back, 0, bh / 2, e, bh / 2);
      CopyRect(view.img1.Canvas(), e, 0, back, e, 0, bw, bh / 2);
      break;
    case 1:  // empty half from the top edge to the knob, filled half from the knob down
      CopyRect(view.img1.Canvas(), 0, 0, back, 0, 0, bw / 2, e);
      CopyRect(view.img1.Canvas(), 0, e, back, bw / 2, e, bw / 2, Extent(bh, e));
      break;
    default:
      break;
  }
}

void DrawTrackChange(const SliderView& view, std::int32_t from, std::int32_t to) {
  if (from == to) return;
  const TBitmap& back = view.skins.BackBitmap;
  const int bw = back.Width();
  const int bh = back.Height();
  const std::int32_t start = std::min(from, to);
  const std::int32_t extent = Extent(std::max(from, to), start);
  switch (view.settings.orientation) {
    case 0:  // moving right fills the strip, moving left empties it
      CopyRect(view.img1.Canvas(), start, 0, back, start, to > from ? bh / 2 : 0, extent, bh / 2);
      break;
    case 1:  // moving down empties the strip, moving up fills it
      CopyRect(view.img1.Canvas(), 0, start, back, to > from ? 0 : bw / 2, start, bw / 2, extent);
      break;
    default:
      break;
  }
}

void DrawKnob(const SliderView& view, bool pressed) {
  const TBitmap& slider = view.skins.SliderBitmap;
  const int sw = slider.Width();
  const int sh = slider.Height();
  switch (view.settings.orientation) {
    case 0:  // idle half left, pressed half right
      CopyRect(view.img2.Canvas(), 0, 0, slider, pressed ? sw / 2 : 0, 0, sw / 2, sh);
      break;
    case 1:  // idle half at the bottom, pressed half on top
      CopyRect(view.img2.Canvas(), 0, 0, slider, 0, pressed ? 0 : sh / 2, sw, sh / 2);
      break;
    default:
      break;
  }
}

void LayOutSlider(const SliderView& view, std::uint16_t volume) {
  const SliderMetrics metrics = MetricsOf(view.settings, view.skins);
  if (!metrics.HasSlider()) return;
  const Size windowSize = metrics.WindowSize();
  const Size knobSize = metrics.KnobSize();
  const std::int32_t offset = KnobOffsetForVolume(metrics, volume);
  view.window.SetWidth(windowSize.width);
  view.window.SetHeight(windowSize.height);
  view.img1.SetWidth(windowSize.width);
  view.img1.SetHeight(windowSize.height);
  if (metrics.Horizontal()) {
    view.img2.SetTop(metrics.sy);
    view.img2.SetLeft(offset);
    view.img2.SetWidth(knobSize.width);
    view.img2.SetHeight(knobSize.height);
    DrawTrack(view, view.img2.Left());
    DrawKnob(view, false);
    view.img1.Repaint();  // the moved knob is repainted with it
  } else {
    view.img2.SetLeft(metrics.sy);
    view.img2.SetTop(LeadingEdgeForTrackOffset(metrics, view.window.Height(), offset));
    view.img2.SetWidth(knobSize.width);
    view.img2.SetHeight(knobSize.height);
    DrawTrack(view, view.img2.Top());
    DrawKnob(view, false);
    view.img1.Repaint();
    view.img2.Repaint();
  }
}

}  // namespace quenbrel
