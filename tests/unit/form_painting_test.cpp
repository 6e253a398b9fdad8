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
#include "tests/unit/seen_face.h"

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

// A 3000 by 4 form on a 1024 by 768 screen, wider than the screen, with a track image as wide as
// the form whose every column differs, so that a stale pixel anywhere shows.
struct WideFormTest : ::testing::Test {
  platform::SimDesktop desktop;
  platform::ScopedBackends backends{{&desktop, nullptr}};
  MessageLoop loop;
  TForm form;
  TImage& track = CreateComponent<TImage>(form);

  WideFormTest() {
    form.SetBounds(0, 0, 3000, 4);
    track.SetParent(&form);
    track.SetBounds(0, 0, 3000, 4);
    Paint(0);
  }

  void Paint(std::uint32_t shade) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 3000; ++x)
        track.Canvas().SetPixel(x, y, shade + static_cast<std::uint32_t>(x));
    }
    track.Repaint();
  }
  // What the message loop does with the events there are now, and then when it goes idle.
  void Settle() {
    loop.ProcessMessages();
    loop.RunIdleWork();
  }
  const platform::SimDesktop::Window& Window() const { return *desktop.Info(form.Handle()); }
  ::testing::AssertionResult ScreenShowsTheComposedFace() {
    return SeenFaceEquals(desktop, form.Handle(), form.ComposeFace());
  }
};

TEST_F(WideFormTest, OnlyThePartOnTheScreenIsComposedAndPresented) {
  form.Show();
  EXPECT_EQ(Window().lastPresented, (Rect{0, 0, 1024, 4}));
  Paint(0x100000);
  Settle();
  EXPECT_EQ(Window().lastPresented, (Rect{0, 0, 1024, 4}));
  EXPECT_TRUE(ScreenShowsTheComposedFace());
  // The part beyond the screen was neither composed nor presented.
  EXPECT_NE(Window().face.At(2000, 0), form.ComposeFace().At(2000, 0));
}

TEST_F(WideFormTest, DockedOnlyThePartInTheHostsClientAreaIsPresented) {
  HWND host = desktop.AddForeignWindow("Host", "host", {100, 50, 500, 40});
  form.CreateHandle();
  ASSERT_TRUE(desktop.SetParent(form.Handle(), host));
  form.SetLeft(20);
  form.Show();
  Settle();
  EXPECT_EQ(desktop.VisibleRect(form.Handle()), (Rect{0, 0, 480, 4}));
  Paint(0x200000);
  Settle();
  EXPECT_EQ(Window().lastPresented, (Rect{0, 0, 480, 4}));
  EXPECT_TRUE(ScreenShowsTheComposedFace());
}

// Whatever brings a hidden part into view, the screen then shows what a full composition shows.
TEST(WideFormReveal, APartThatComesIntoViewIsComposedAndPresented) {
  using Reveal = std::function<void(platform::SimDesktop&, TForm&, HWND host)>;
  struct Case {
    const char* what;
    bool docked;  // into a 600 by 40 host at the screen's top left corner
    Reveal reveal;
    Rect seenAfter;
  } cases[] = {
      {"the window moved left", false, [](auto&, TForm& form, HWND) { form.SetLeft(-1500); },
       {1500, 0, 1024, 4}},
      {"the screen grew", false, [](auto& desktop, auto&, HWND) { desktop.SetScreenSize({1600, 768}); },
       {0, 0, 1600, 4}},
      {"the host grew", true,
       [](auto& desktop, auto&, HWND host) { desktop.SetBounds(host, {0, 0, 900, 40}); },
       {0, 0, 900, 4}},
      {"the host moved left", true,
       [](auto& desktop, auto&, HWND host) { desktop.SetBounds(host, {-300, 0, 1324, 40}); },
       {300, 0, 1024, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SimDesktop desktop({1024, 768});
    platform::ScopedBackends backends{{&desktop, nullptr}};
    MessageLoop loop;
    TForm form;
    TImage& track = CreateComponent<TImage>(form);
    form.SetBounds(0, 0, 3000, 4);
    track.SetParent(&form);
    track.SetBounds(0, 0, 3000, 4);
    for (int x = 0; x < 3000; ++x) track.Canvas().SetPixel(x, 1, static_cast<std::uint32_t>(x));
    HWND host = desktop.AddForeignWindow("Host", "host", {0, 0, 600, 40});
    form.CreateHandle();
    if (c.docked) {
      ASSERT_TRUE(desktop.SetParent(form.Handle(), host));
    }
    form.Show();
    // A change while most of the window is out of view.
    for (int x = 0; x < 3000; ++x) track.Canvas().SetPixel(x, 2, 0x300000u + x);
    track.Repaint();
    loop.ProcessMessages();
    loop.RunIdleWork();
    EXPECT_EQ(desktop.Info(form.Handle())->lastPresented.width, c.docked ? 600 : 1024);

    c.reveal(desktop, form, host);
    loop.ProcessMessages();
    loop.RunIdleWork();
    EXPECT_EQ(desktop.VisibleRect(form.Handle()), c.seenAfter);
    EXPECT_TRUE(SeenFaceEquals(desktop, form.Handle(), form.ComposeFace()));
  }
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
