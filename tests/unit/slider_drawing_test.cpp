#include "app/slider_drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/colors.h"
#include "framework/face.h"
#include "resources/builtin_skins.h"
#include "skin_fixtures.h"

namespace quenbrel {
namespace {

using testing::DesignedWindow;

constexpr std::uint32_t kFuchsia = 0xFF00FF;
constexpr std::uint32_t kBtnFace = 0xF0F0F0;

// The plug-in window after its creation and first show, with the built-in skin and the default
// settings but for orientation and sx1.
struct Slider {
  explicit Slider(std::int32_t orientation, std::int32_t sx1 = 2) {
    settings = {orientation, 0, 40, 40, 2, sx1, 96};
    skins.BackBitmap.LoadFromBytes(BuiltinSkinBmp(kTrackSkinResource));
    skins.SliderBitmap.LoadFromBytes(BuiltinSkinBmp(kKnobSkinResource));
    if (orientation != 0) RotateSkins(skins);
    DrawKnob(View(), true);  // first show
    window.img2.SetTransparentColor(clFuchsia);
    window.img2.SetTransparent(true);
  }
  SliderView View() { return {settings, skins, window, window.img1, window.img2}; }
  Framebuffer Face() const { return ComposeFace(window, clBtnFace); }

  Settings settings;
  SkinBitmaps skins;
  DesignedWindow window;
};

// What the window must show, worked out from the skins directly: the track split at edge e
// (filled half before it, empty half from it on), the knob half over it at the knob control's
// bounds with its fuchsia pixels left out.
std::uint32_t Expected(const Slider& s, std::int32_t e, bool pressed, int x, int y) {
  const TBitmap& back = s.skins.BackBitmap;
  const TBitmap& knob = s.skins.SliderBitmap;
  const bool horizontal = s.settings.orientation == 0;
  const Rect k = s.window.img2.BoundsRect();
  if (k.Contains({x, y})) {
    const int kx = x - k.left;
    const int ky = y - k.top;
    const std::uint32_t pixel = horizontal ? knob.Pixel(kx + (pressed ? knob.Width() / 2 : 0), ky)
                                           : knob.Pixel(kx, ky + (pressed ? 0 : knob.Height() / 2));
    if (pixel != kFuchsia) return pixel;
  }
  if (horizontal) return x < e ? back.Pixel(x, back.Height() / 2 + y) : back.Pixel(x, y);
  return y < e ? back.Pixel(x, y) : back.Pixel(back.Width() / 2 + x, y);
}

void ExpectFace(const Slider& s, std::int32_t e, bool pressed) {
  const Framebuffer face = s.Face();
  for (int y = 0; y < face.height; ++y) {
    for (int x = 0; x < face.width; ++x) {
      ASSERT_EQ(face.At(x, y), Expected(s, e, pressed, x, y)) << "at " << x << ", " << y;
    }
  }
}

TEST(LayOutSlider, ComposesTrackAndIdleKnobForTheVolume) {
  struct Case {
    std::int32_t orientation, sx1;
    std::uint16_t volume;
    Rect window, knob;
    std::int32_t edge;
  };
  const std::vector<Case> cases = {
      // Columns 0 and 1 filled, 2 to 99 empty.
      {0, 2, 0, {40, 40, 100, 14}, {2, 2, 5, 11}, 2},
      {0, 2, 32768, {40, 40, 100, 14}, {49, 2, 5, 11}, 49},
      // The knob's last column lies past the window's right edge.
      {0, 2, 65535, {40, 40, 100, 14}, {96, 2, 5, 11}, 96},
      // Offset 0: the whole track is empty.
      {0, 0, 0, {40, 40, 100, 14}, {0, 2, 5, 11}, 0},
      {1, 2, 0, {40, 40, 14, 100}, {2, 93, 11, 5}, 93},
      {1, 2, 32768, {40, 40, 14, 100}, {2, 46, 11, 5}, 46},
      // The knob's top at -1: the whole track is filled.
      {1, 2, 65535, {40, 40, 14, 100}, {2, -1, 11, 5}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << ", sx1 " << c.sx1
                                      << ", volume " << c.volume);
    Slider s(c.orientation, c.sx1);
    s.window.SetLeft(40);
    s.window.SetTop(40);
    LayOutSlider(s.View(), c.volume);
    EXPECT_EQ(s.window.BoundsRect(), c.window);
    EXPECT_EQ(s.window.img1.BoundsRect(), (Rect{0, 0, c.window.width, c.window.height}));
    EXPECT_EQ(s.window.img2.BoundsRect(), c.knob);
    ExpectFace(s, c.edge, false);
    // Horizontally the moved knob is repainted with the track; vertically it is repainted after.
    EXPECT_EQ(s.window.repaints, c.orientation == 0 ? 1 : 2);
  }
}

TEST(LayOutSlider, NeverShowsTheLastRowOrColumnOfOddSizes) {
  Slider s(0);
  // A 101 by 29 track whose last row, and an 11 by 11 knob whose last column, are red.
  TBitmap& back = s.skins.BackBitmap;
  back.SetSize(101, 29);
  for (int x = 0; x < 101; ++x) back.SetPixel(x, 28, 0xFF0000);
  for (int y = 0; y < 29; ++y) back.SetPixel(100, y, 0x00FF00);  // the new column: shown
  TBitmap& knob = s.skins.SliderBitmap;
  knob.SetWidth(11);
  for (int y = 0; y < 11; ++y) knob.SetPixel(10, y, 0xFF0000);
  LayOutSlider(s.View(), 65535);
  EXPECT_EQ(s.window.Width(), 101);
  EXPECT_EQ(s.window.Height(), 14);
  const Framebuffer face = s.Face();
  int green = 0;
  for (std::uint32_t pixel : face.pixels) {
    ASSERT_NE(pixel, 0xFF0000u);
    green += pixel == 0x00FF00u;
  }
  EXPECT_GT(green, 0);
}

TEST(DrawTrack, APressOrADragStepSplitsTheTrackAtTheNewEdge) {
  for (const std::int32_t orientation : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
    Slider s(orientation);
    LayOutSlider(s.View(), 0);
    const int repaints = s.window.repaints;
    // A drag step: the knob, held, moves to edge 30 and the track follows.
    DrawKnob(s.View(), true);
    if (orientation == 0) {
      s.window.img2.SetLeft(30);
    } else {
      s.window.img2.SetTop(30);
    }
    DrawTrack(s.View(), 30);
    ExpectFace(s, 30, true);
    EXPECT_EQ(s.window.Width(), orientation == 0 ? 100 : 14);  // sizes stay
    EXPECT_EQ(s.window.img2.Width(), orientation == 0 ? 5 : 11);
    EXPECT_EQ(s.window.repaints, repaints);  // the caller repaints
  }
}

TEST(DrawKnob, PressAndReleaseChangeOnlyTheKnobSurface) {
  for (const std::int32_t orientation : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
    Slider s(orientation);
    LayOutSlider(s.View(), 32768);
    const std::int32_t edge = orientation == 0 ? 49 : 46;
    const Framebuffer idle = s.Face();
    DrawKnob(s.View(), true);
    ExpectFace(s, edge, true);
    EXPECT_NE(s.Face(), idle);
    DrawKnob(s.View(), false);
    EXPECT_EQ(s.Face(), idle);
  }
}

TEST(DrawKnob, AtFirstShowThePressedKnobStaysOutOfView) {
  Slider s(0);
  const TBitmap& surface = s.window.img2.Canvas();
  ASSERT_EQ(surface.Width(), 17);
  EXPECT_EQ(surface.Pixel(0, 10), 0x001EFFu);  // the pressed half's blue base
  const Framebuffer face = s.Face();
  EXPECT_EQ(face, Framebuffer(114, 33, kBtnFace));  // the bare face: nothing drawn in it yet
}

TEST(SliderDrawing, OtherOrientationsDrawNothing) {
  Slider s(2);
  LayOutSlider(s.View(), 32768);
  DrawTrack(s.View(), 10);
  DrawKnob(s.View(), false);
  EXPECT_EQ(s.window.BoundsRect(), (Rect{192, 107, 114, 33}));
  EXPECT_EQ(s.window.img2.BoundsRect(), (Rect{500, 500, 17, 17}));
  EXPECT_EQ(s.window.repaints, 0);
  EXPECT_EQ(s.Face(), Framebuffer(114, 33, kBtnFace));
}

}  // namespace
}  // namespace quenbrel
