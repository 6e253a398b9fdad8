#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <optional>

#include "platform/x11/x11_pointer_input.h"

namespace quenbrel::platform {
namespace {

const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{1});
constexpr WPARAM kShift = 0x0004, kControl = 0x0008;

struct Case {
  int type;
  unsigned int button;
  unsigned int stateBefore;
  std::optional<UINT> message;
  WPARAM keys;
  bool screenPosition = false;  // the wheel's messages carry the pointer's screen position
};

TEST(X11PointerInputTest, EventsBecomeMessagesWithTheStateAfterTheEvent) {
  const Case cases[] = {
      {ButtonPress, Button1, 0, WM_LBUTTONDOWN, MK_LBUTTON},
      {ButtonRelease, Button1, Button1Mask, WM_LBUTTONUP, 0},
      {ButtonPress, Button2, Button1Mask, WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON},
      {ButtonRelease, Button3, Button1Mask | Button3Mask, WM_RBUTTONUP, MK_LBUTTON},
      {ButtonPress, Button3, ShiftMask | ControlMask, WM_RBUTTONDOWN,
       MK_RBUTTON | kShift | kControl},
      {MotionNotify, 0, Button1Mask | Button2Mask, WM_MOUSEMOVE, MK_LBUTTON | MK_MBUTTON},
      // The wheel: one notch per press, nothing for the release; other buttons have no message.
      {ButtonPress, 4, 0, WM_MOUSEWHEEL, MakeWheelWParam(120, 0), true},
      {ButtonPress, 5, ShiftMask, WM_MOUSEWHEEL, MakeWheelWParam(-120, kShift), true},
      {ButtonPress, 6, Button1Mask, WM_MOUSEHWHEEL, MakeWheelWParam(-120, MK_LBUTTON), true},
      {ButtonPress, 7, 0, WM_MOUSEHWHEEL, MakeWheelWParam(120, 0), true},
      {ButtonRelease, 4, Button4Mask, std::nullopt, 0},
      {ButtonRelease, 7, 0, std::nullopt, 0},
      {ButtonPress, 8, 0, std::nullopt, 0},
      {KeyPress, 0, 0, std::nullopt, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    XEvent event{};
    event.type = c.type;
    if (c.type == MotionNotify) {
      event.xmotion.x = -5;
      event.xmotion.y = 300;
      event.xmotion.state = c.stateBefore;
    } else {
      event.xbutton.x = -5;
      event.xbutton.y = 300;
      event.xbutton.x_root = 95;
      event.xbutton.y_root = -400;
      event.xbutton.button = c.button;
      event.xbutton.state = c.stateBefore;
    }
    std::optional<Message> message = PointerMessage(event, kWindow);
    ASSERT_EQ(message.has_value(), c.message.has_value()) << "case " << i;
    if (!message) continue;
    EXPECT_EQ(message->window, kWindow) << "case " << i;
    EXPECT_EQ(message->message, *c.message) << "case " << i;
    EXPECT_EQ(message->wParam, c.keys) << "case " << i;
    EXPECT_EQ(PointLParamX(message->lParam), c.screenPosition ? 95 : -5) << "case " << i;
    EXPECT_EQ(PointLParamY(message->lParam), c.screenPosition ? -400 : 300) << "case " << i;
  }
}

// Only a crossing in NotifyUngrab mode made after the grab began ends it; the grab's own
// crossings (NotifyGrab) and those of an earlier ungrab do not.
TEST(X11PointerInputTest, ACrossingInUngrabModeAfterTheGrabSaysTheGrabEnded) {
  constexpr unsigned long kMax = ~0UL;
  const struct {
    int type;
    int mode;
    unsigned long serial;
    unsigned long grabSerial;
    bool ends;
  } cases[] = {
      {LeaveNotify, NotifyUngrab, 120, 100, true},
      {EnterNotify, NotifyUngrab, 100, 100, true},
      {LeaveNotify, NotifyUngrab, 99, 100, false},  // our ungrab before this grab began
      {LeaveNotify, NotifyGrab, 120, 100, false},
      {LeaveNotify, NotifyNormal, 120, 100, false},
      {LeaveNotify, NotifyUngrab, 2, kMax - 1, true},  // the request numbers wrapped
      {LeaveNotify, NotifyUngrab, kMax - 1, 2, false},
      {MotionNotify, NotifyUngrab, 120, 100, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    XEvent event{};
    event.type = cases[i].type;
    event.xany.serial = cases[i].serial;
    if (cases[i].type != MotionNotify) event.xcrossing.mode = cases[i].mode;
    EXPECT_EQ(EndsPointerGrab(event, cases[i].grabSerial), cases[i].ends) << "case " << i;
  }
}

}  // namespace
}  // namespace quenbrel::platform
