// The X11 backend on an X server of the test's own, for what changes the server or ends it: the
// primary monitor smaller than the screen, and the server going away under a running program.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/windowing.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_windowing.h"
#include "x_test_support.h"

#ifdef QUENBREL_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif

namespace quenbrel::platform {
namespace {

using namespace std::chrono_literals;
namespace support = quenbrel::testing;

constexpr auto kWait = 5000ms;

// Gives each test an Xvfb of its own with a backend and an inspector connected to it, so a test
// may reconfigure or kill the server without touching the one the other tests use. A failed
// assertion or a skip in SetUp keeps the test body from running, but TearDown still runs, and
// resetting an empty pointer does nothing.
class X11PrivateServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::ToolInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    std::string error;
    server_ = support::PrivateXServer::Start("800x600", &error);
    ASSERT_NE(server_, nullptr) << error;
    // DISPLAY has to name the private server before the backend and the inspector are made, as
    // neither is given a display name.
    display_ = std::make_unique<support::ScopedEnvironment>("DISPLAY", server_->DisplayName());
    windowing_ = CreateX11Windowing(&error);
    ASSERT_NE(windowing_, nullptr) << error;
    waiter_ = std::make_unique<support::MessageWaiter>(*windowing_);
    inspector_ = std::make_unique<support::XInspector>();
    ASSERT_NE(inspector_->XDisplay(), nullptr);
  }

  void TearDown() override {
    // Taken down in the reverse order of SetUp: the waiter refers to the backend, and both X
    // clients go before their server does.
    inspector_.reset();
    waiter_.reset();
    windowing_.reset();
    display_.reset();
    server_.reset();  // ends the server by its pid if it still runs
  }

  HWND CreateForm() {
    return windowing_->Create({WindowKind::kTopLevel, "TForm1", "quenbrel", {10, 10, 30, 20}});
  }

  std::unique_ptr<support::PrivateXServer> server_;
  std::unique_ptr<support::ScopedEnvironment> display_;
  std::unique_ptr<Windowing> windowing_;
  std::unique_ptr<support::MessageWaiter> waiter_;
  std::unique_ptr<support::XInspector> inspector_;
};

TEST_F(X11PrivateServerTest, ScreenSizeAndMessageBoxesFollowThePrimaryMonitor) {
#ifndef QUENBREL_HAVE_XRANDR
  GTEST_SKIP() << "built without RandR";
#else
  // The one monitor shows 640x480 of the 800x600 screen, from (10, 20).
  Display* display = inspector_->XDisplay();
  const ::Window root = inspector_->Root();
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  ASSERT_NE(resources, nullptr);
  ASSERT_GE(resources->noutput, 1);
  ASSERT_GE(resources->ncrtc, 1);
  char name[] = "640x480-test";
  XRRModeInfo mode{};
  mode.width = 640;
  mode.height = 480;
  // With the totals below this gives an ordinary refresh rate: 25175000 / (800 * 525) is about
  // 59.94 Hz.
  mode.dotClock = 25175000;
  mode.hSyncStart = 656;
  mode.hSyncEnd = 752;
  mode.hTotal = 800;
  mode.vSyncStart = 490;
  mode.vSyncEnd = 492;
  mode.vTotal = 525;
  mode.name = name;
  mode.nameLength = static_cast<unsigned int>(std::strlen(name));
  const RRMode id = XRRCreateMode(display, root, &mode);
  // RandR lets a CRTC drive an output only in a mode that the output lists, so the new mode is
  // added before it is set.
  XRRAddOutputMode(display, resources->outputs[0], id);
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
  ASSERT_NE(crtc, nullptr);
  // The monitor has to lie inside the screen: 10 + 640 = 650 of 800 across, 20 + 480 = 500 of 600
  // down.
  const Status set = XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 10, 20,
                                      id, crtc->rotation, crtc->outputs, crtc->noutput);
  XRRSetOutputPrimary(display, root, resources->outputs[0]);
  // Both are freed before the result is asserted, because a failing ASSERT leaves the function at
  // once.
  XRRFreeCrtcInfo(crtc);
  XRRFreeScreenResources(resources);
  inspector_->Sync();
  ASSERT_EQ(set, RRSetConfigSuccess);
  ASSERT_EQ(DisplayWidth(display, DefaultScreen(display)), 800)
      << "the screen itself keeps its size";

  // Learnt from RandR's notification of the change, which the backend reads with its input.
  EXPECT_TRUE(waiter_->PumpUntil(kWait,
                                 [&] {
                                   return windowing_->ScreenSize() == Size{640, 480};
                                 }))
      << "the screen size seen: " << windowing_->ScreenSize().width << "x"
      << windowing_->ScreenSize().height;

  const int box =
      windowing_->OpenMessageBox("centred on the monitor", "quenbrel", MessageBoxIcon::kNone);
  ::Window boxWindow = 0;
  ASSERT_TRUE(waiter_->PumpUntil(kWait, [&] {
    boxWindow = inspector_->FindWindow(kMessageBoxClass);
    return boxWindow != 0 && inspector_->Viewable(boxWindow);
  }));
  std::optional<Rect> bounds = inspector_->ScreenBounds(boxWindow);
  ASSERT_TRUE(bounds.has_value());
  // The centre is 10 + 640 / 2 = 330 across and 20 + 480 / 2 = 260 down; a box centred on the
  // whole screen would sit at 400 and 300 and fail. The tolerance of 1 covers the halves lost when
  // a size is odd.
  EXPECT_NEAR(bounds->left + bounds->width / 2, 10 + 320, 1);
  EXPECT_NEAR(bounds->top + bounds->height / 2, 20 + 240, 1);
  EXPECT_TRUE(windowing_->MessageBoxOpen(box));
#endif
}

// Sets up a shown form, a running timer and an open box, kills the server, and then checks first
// what the program is told and afterwards that the backend can still be called.
TEST_F(X11PrivateServerTest, LosingTheServerClosesTheWindowsAndTheLoopGoesOn) {
  const HWND form = CreateForm();
  windowing_->Present(form, Framebuffer(30, 20, 0x336699));
  windowing_->Show(form, true);
  const HWND utility = windowing_->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  windowing_->SetTimer(utility, 1, 30);
  const int box = windowing_->OpenMessageBox("still open when the server goes", "quenbrel",
                                             MessageBoxIcon::kError);
  ASSERT_TRUE(waiter_->PumpUntil(kWait, [&] {
    ::Window window = inspector_->FindWindow(kMessageBoxClass);
    return window != 0 && inspector_->Viewable(window);
  }));
  // Remembered while the server lives, to compare with what the backend answers after it has gone.
  const Size screen = windowing_->ScreenSize();
  inspector_.reset();  // its own connection would end the test program otherwise

  // SIGKILL cannot be caught, so the server gets no chance to shut its connections down in an
  // orderly way. Waiting for its exit makes sure it is gone before the messages are checked.
  server_->Process().Signal(SIGKILL);
  ASSERT_TRUE(server_->Process().WaitForExit(kWait).has_value());

  std::optional<Message> close =
      waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_CLOSE; });
  ASSERT_TRUE(close.has_value()) << "the end of the session is a close request";
  EXPECT_EQ(close->window, form);
  EXPECT_TRUE(
      waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_NULL; }).has_value())
      << "a loop waiting for the box is woken";
  EXPECT_FALSE(windowing_->MessageBoxOpen(box));

  // Timers and posts from other threads keep working.
  EXPECT_TRUE(
      waiter_
          ->WaitFor(kWait,
                    [&](const Message& m) { return m.window == utility && m.message == WM_TIMER; })
          .has_value());
  // The post comes from another thread while this one waits, so the loop must still be woken
  // without a server connection.
  std::thread poster([&] { windowing_->Post({utility, WM_USER, 1, 2}); });
  std::optional<Message> posted = waiter_->WaitFor(
      kWait, [&](const Message& m) { return m.window == utility && m.message == WM_USER; });
  poster.join();
  EXPECT_TRUE(posted.has_value());

  // Every other call is harmless now.
  windowing_->Present(form, Framebuffer(30, 20, 0xFF0000));
  windowing_->SetBounds(form, {50, 50, 40, 40});
  windowing_->SetParent(form, nullptr);
  windowing_->SetCapture(form);
  windowing_->ReleaseCapture();
  windowing_->Show(form, false);
  // The form has not been destroyed yet, but the search finds nothing once there is no server to
  // ask.
  EXPECT_EQ(windowing_->Find("TForm1", "quenbrel"), nullptr);
  EXPECT_EQ(windowing_->ScreenSize(), screen) << "the last size known";
  // The results of these two calls are not checked; what counts is that they return.
  windowing_->CursorPos();
  windowing_->ClientOrigin(form);
  const int later =
      windowing_->OpenMessageBox("nobody can see this", "quenbrel", MessageBoxIcon::kNone);
  // A box that cannot be shown counts as closed from the start, so a loop that runs until its box
  // closes does not hang.
  EXPECT_FALSE(windowing_->MessageBoxOpen(later));
  const HWND another =
      windowing_->Create({WindowKind::kTopLevel, "TForm1", "another", {0, 0, 5, 5}});
  // Create still hands out a handle that is not null, and Destroy accepts it.
  EXPECT_NE(another, nullptr);
  windowing_->Destroy(another);
  windowing_->KillTimer(utility, 1);
  windowing_->Destroy(form);
}

}  // namespace
}  // namespace quenbrel::platform
