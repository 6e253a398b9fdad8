// A form's face is composed and presented once per pass of the message loop, for the part that
// changed, and never beyond the face limits.
#include <gtest/gtest.h>

#include <functional>

#include "framework/face.h"
#include "framework/form.h"
#include "framework/image.h"
#include "framework/limits.h"
#include "framework/message_loop.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"

namespace quenbrel {
namespace {

constexpr std::uint32_t kRed = 0xFF0000;

// A shown 10 by 4 form with a 2 by 2 red image at (0, 0).
struct FormPaintingTest : ::testing::Test {
  platform::SimDesktop desktop;
  platform::ScopedBackends backends{{&desktop, nullptr}};
  MessageLoop loop;
  TForm form;
  TImage& image = CreateComponent<TImage>(form);

  FormPaintingTest() {
    form.SetBounds(0, 0, 10, 4);
    image.SetParent(&form);
    image.SetBounds(0, 0, 2, 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) image.Canvas().SetPixel(x, y, kRed);
    }
    form.Show();
  }

  const platform::SimDesktop::Window& Window() const { return *desktop.Info(form.Handle()); }

  // Runs `change` as the handling of one message, then lets the loop go idle once.
  void InOneMessage(const std::function<void()>& change) {
    HWND window = AllocateHWnd([&](UINT, WPARAM, LPARAM) {
      change();
      return 0;
    });
    PostMessageA(window, WM_USER, 0, 0);
    loop.HandleMessage();  // the change
    loop.HandleMessage();  // idle work, then the sim's end of input
    DeallocateHWnd(window);
  }
};

TEST_F(FormPaintingTest, ShowingPresentsTheWholeFaceOnce) {
  EXPECT_EQ(Window().presentCount, 1);
  EXPECT_EQ(Window().face, form.ComposeFace());
  EXPECT_EQ(Window().face.At(1, 1), kRed);
}

TEST_F(FormPaintingTest, ManyChangesInOneMessagePresentOnceOnlyWhatChanged) {
  InOneMessage([&] {
    image.SetLeft(3);
    image.SetLeft(5);
    image.Repaint();
    image.Repaint();
  });
  EXPECT_EQ(Window().presentCount, 2);
  // The old place (columns 0 and 1) and the new one (5 and 6), rows 0 and 1.
  EXPECT_EQ(Window().lastPresented, (Rect{0, 0, 7, 2}));
  EXPECT_EQ(Window().face, form.ComposeFace());
  EXPECT_EQ(Window().face.At(5, 0), kRed);
  EXPECT_EQ(Window().face.At(0, 0), 0xF0F0F0u);
}

TEST_F(FormPaintingTest, AChangeThatLeavesThePixelsAsTheyWerePresentsNothing) {
  InOneMessage([&] {
    image.SetLeft(4);
    image.SetLeft(0);
    form.SetLeft(100);  // a move of the window keeps its face
    image.Repaint();
  });
  EXPECT_EQ(Window().presentCount, 1);
}

TEST_F(FormPaintingTest, AResizedWindowGetsItsWholeNewFace) {
  InOneMessage([&] { form.SetWidth(12); });
  EXPECT_EQ(Window().presentCount, 2);
  EXPECT_EQ(Window().lastPresented, (Rect{0, 0, 12, 4}));
  EXPECT_EQ(Window().face, form.ComposeFace());
}

TEST_F(FormPaintingTest, AFreedFormLeavesNoPaintingBehind) {
  TComponent owner;
  TForm& other = CreateComponent<TForm>(owner);
  other.SetBounds(0, 0, 3, 3);
  other.Show();
  other.SetColor(clWhite);
  ASSERT_TRUE(loop.HasIdleWork());
  other.Free();
  EXPECT_FALSE(loop.HasIdleWork());
}

// A window larger than the face limits shows the top left part of its face that fits.
TEST(FaceLimits, AFaceKeepsWithinTheSideAndPixelLimits) {
  const std::int32_t side = static_cast<std::int32_t>(limits::kMaxFaceSide);
  const auto perRow = [](std::int32_t width) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(limits::kMaxFacePixels) / width);
  };
  struct Case {
    std::int32_t width, height;
    Size face;
  } cases[] = {
      {100, 14, {100, 14}},
      {side + 1, 10, {side, 10}},
      {10, side + 1, {10, side}},
      {side, side, {side, perRow(side)}},
      {INT32_MAX, INT32_MAX, {side, perRow(side)}},
      {-5, 7, {0, 7}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Size face = FaceSizeFor(cases[i].width, cases[i].height);
    EXPECT_EQ(face, cases[i].face) << "case " << i;
    EXPECT_LE(static_cast<std::uint64_t>(face.width) * static_cast<std::uint64_t>(face.height),
              limits::kMaxFacePixels)
        << "case " << i;
  }
  TControl huge;
  huge.SetBounds(0, 0, INT32_MAX, 3);
  const Framebuffer face = ComposeFace(huge, clBtnFace);
  EXPECT_EQ(face.width, side);
  EXPECT_EQ(face.height, 3);
}

}  // namespace
}  // namespace quenbrel
