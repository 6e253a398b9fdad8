#include "framework/control.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

}  // namespace
}  // namespace quenbrel
