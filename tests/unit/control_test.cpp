#include "framework/control.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/colors.h"
#include "framework/image.h"

namespace quenbrel {
namespace {

// A parent that records what its children report.
class RecordingParent : public TControl {
 public:
  std::vector<const TControl*> changed;
  int repaints = 0;

 protected:
  void ChildChanged(TControl& child) override { changed.push_back(&child); }
  void RepaintNow() override { ++repaints; }
};

TEST(TControl, TellsItsParentOfRealChangesOnly) {
  RecordingParent parent;
  TControl& child = CreateComponent<TControl>(parent);
  child.SetParent(&parent);
  parent.changed.clear();
  child.SetBounds(1, 2, 3, 4);
  child.SetLeft(1);  // unchanged: returns at once
  child.SetWidth(3);
  child.SetVisible(true);
  EXPECT_EQ(parent.changed.size(), 1u);
  child.SetTop(-5);
  child.SetVisible(false);
  EXPECT_EQ(parent.changed.size(), 3u);
  EXPECT_EQ(child.BoundsRect(), (Rect{1, -5, 3, 4}));
  child.Repaint();
  EXPECT_EQ(parent.repaints, 1);

  TControl alone;  // no parent: keeps its values
  alone.SetBounds(-1, -2, 30, 40);
  alone.Repaint();
  EXPECT_EQ(alone.BoundsRect(), (Rect{-1, -2, 30, 40}));
}

TEST(TControl, ChildrenKeepTheirZOrderAndOutliveTheirParentSafely) {
  auto parent = std::make_unique<RecordingParent>();
  TImage& first = CreateComponent<TImage>(*parent);
  TImage& second = CreateComponent<TImage>(*parent);
  second.SetParent(parent.get());
  first.SetParent(parent.get());
  ASSERT_EQ(parent->ControlCount(), 2);
  EXPECT_EQ(parent->Controls(0), &second);
  EXPECT_EQ(parent->Controls(1), &first);  // set last, lies on top
  first.Free();
  ASSERT_EQ(parent->ControlCount(), 1);
  EXPECT_EQ(parent->Controls(0), &second);
  // The owner frees its components after its TControl part is gone; they must not reach back.
  parent.reset();
}

TEST(TImage, SurfaceFollowsTheControlsSizeKeepingItsPixels) {
  TImage image;
  image.SetBounds(0, 0, 3, 2);
  EXPECT_FALSE(image.HasPicture());
  image.Canvas().SetPixel(1, 1, 0x123456);
  EXPECT_TRUE(image.HasPicture());
  image.SetWidth(5);
  image.SetHeight(4);
  EXPECT_EQ(image.Canvas().Width(), 5);
  EXPECT_EQ(image.Canvas().Height(), 4);
  EXPECT_EQ(image.Canvas().Pixel(1, 1), 0x123456u);
  image.SetBounds(7, 7, -3, 1);  // a negative size holds no pixels
  EXPECT_EQ(image.Canvas().Width(), 0);
  EXPECT_EQ(image.Width(), -3);
}

// Every pixel a surface gains shows the face beneath it (clBtnFace outside a form): the columns
// a row gains, the rows it gains, and both after the surface was narrowed.
TEST(TImage, PixelsTheSurfaceGainsShowTheFaceBeneathAndTheOthersAreKept) {
  const std::uint32_t face = ColorToPixel(clBtnFace);
  auto paintAll = [](TImage& image, std::uint32_t color) {
    for (int y = 0; y < image.Canvas().Height(); ++y)
      for (int x = 0; x < image.Canvas().Width(); ++x) image.Canvas().SetPixel(x, y, color);
  };
  auto expectPixels = [](TImage& image, int width, int height, auto expected) {
    ASSERT_EQ(image.Canvas().Width(), width);
    ASSERT_EQ(image.Canvas().Height(), height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        EXPECT_EQ(image.Canvas().Pixel(x, y), expected(x, y)) << "at " << x << "," << y;
  };
  TImage image;
  image.SetBounds(0, 0, 3, 2);
  expectPixels(image, 3, 2, [&](int, int) { return face; });
  paintAll(image, 0x123456);
  image.SetBounds(0, 0, 5, 4);
  expectPixels(image, 5, 4, [&](int x, int y) { return x < 3 && y < 2 ? 0x123456u : face; });
  paintAll(image, 0x654321);
  image.SetBounds(0, 0, 2, 6);  // narrower and taller
  expectPixels(image, 2, 6, [&](int, int y) { return y < 4 ? 0x654321u : face; });
  image.SetBounds(0, 0, 4, 3);  // wider and shorter
  expectPixels(image, 4, 3, [&](int x, int) { return x < 2 ? 0x654321u : face; });
}

}  // namespace
}  // namespace quenbrel
