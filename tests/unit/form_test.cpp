// The form's pointer routing on the simulated desktop: the wheel's messages reach the form's
// wheel events where they turn over the window, a press where the hit test says HTCAPTION moves
// the window from where the press was, and a hold whose release cannot come ends as it would.
#include "framework/form.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/image.h"
#include "framework/message_loop.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"

namespace quenbrel {
namespace {

// A form whose whole face moves the window, as the plug-in's face does off the track.
class MovableForm : public TForm {
 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCHITTEST) return HTCAPTION;
    return TForm::WndProc(message, wParam, lParam);
  }
};

struct FormTest : ::testing::Test {
  platform::SimDesktop desktop;
  platform::ScopedBackends backends{{&desktop, nullptr}};
  MessageLoop loop;

  template <typename Form>
  void ShowAt(Form& form, Rect bounds) {
    form.SetBounds(bounds.left, bounds.top, bounds.width, bounds.height);
    form.Show();
    loop.ProcessMessages();
  }
};

struct WheelCall {
  bool horizontal;
  std::int32_t delta;
  Point at;
  bool shift;
  friend bool operator==(const WheelCall&, const WheelCall&) = default;
};

TEST_F(FormTest, TheWheelsMessagesReachTheirEventsWithDeltaAndScreenPosition) {
  TForm form;
  std::vector<WheelCall> calls;
  form.OnMouseWheel = [&](TComponent&, TShiftState shift, std::int32_t delta, Point at) {
    calls.push_back({false, delta, at, shift.Contains(TShiftStateItem::ssLeft)});
  };
  form.OnMouseWheelHorz = [&](TComponent&, TShiftState shift, std::int32_t delta, Point at) {
    calls.push_back({true, delta, at, shift.Contains(TShiftStateItem::ssLeft)});
  };
  ShowAt(form, {40, 40, 100, 14});
  desktop.TurnWheel(false, 120, {50, 45});
  desktop.TurnWheel(false, -240, {60, 46});
  desktop.TurnWheel(true, -120, {70, 47});
  desktop.TurnWheel(true, 32767, {139, 53});
  desktop.TurnWheel(false, 120, {300, 300});  // over no window of ours: nobody hears it
  loop.ProcessMessages();
  EXPECT_EQ(calls, (std::vector<WheelCall>{{false, 120, {50, 45}, false},
                                           {false, -240, {60, 46}, false},
                                           {true, -120, {70, 47}, false},
                                           {true, 32767, {139, 53}, false}}));
}

// Windows 7 and 8.1 send the wheel to the focus window wherever the pointer is.
TEST_F(FormTest, TheWheelIsHeardOnlyWhereItTurnsOverTheWindow) {
  TForm form;
  std::vector<Point> heard;
  form.OnMouseWheel = [&](TComponent&, TShiftState, std::int32_t, Point at) {
    heard.push_back(at);
  };
  ShowAt(form, {40, 40, 100, 14});
  for (Point at : {Point{40, 40}, Point{139, 53}, Point{900, 700}, Point{140, 45}, Point{39, 45},
                   Point{60, 54}}) {
    desktop.Post(
        {form.Handle(), WM_MOUSEWHEEL, MakeWheelWParam(120, 0), MakePointLParam(at.x, at.y)});
  }
  loop.ProcessMessages();
  EXPECT_EQ(heard, (std::vector<Point>{{40, 40}, {139, 53}}));
}

TEST_F(FormTest, TheWindowMovesFromWhereThePressWasThoughThePointerMovedOnBeforeItsTurn) {
  MovableForm form;
  ShowAt(form, {40, 40, 100, 14});
  // Both reach the queue before the form handles the press, as under load.
  desktop.PressButton(platform::SimDesktop::Button::kLeft, {50, 45});
  desktop.MovePointer({80, 50});  // still over the window, which holds no capture yet
  loop.ProcessMessages();
  EXPECT_EQ(form.BoundsRect(), (Rect{70, 45, 100, 14}));
  desktop.ReleaseButton(platform::SimDesktop::Button::kLeft, {80, 50});
  loop.ProcessMessages();
  EXPECT_EQ(desktop.Info(form.Handle())->bounds, (Rect{70, 45, 100, 14}));
}

TEST_F(FormTest, TheWheelIsNotHeardWhileTheWindowIsCarried) {
  MovableForm form;
  int calls = 0;
  form.OnMouseWheel = [&](TComponent&, TShiftState, std::int32_t, Point) { ++calls; };
  ShowAt(form, {40, 40, 100, 14});
  desktop.PressButton(platform::SimDesktop::Button::kLeft, {50, 45});
  desktop.TurnWheel(false, 120, {50, 45});
  loop.ProcessMessages();
  EXPECT_EQ(calls, 0);
  desktop.ReleaseButton(platform::SimDesktop::Button::kLeft, {50, 45});
  desktop.TurnWheel(false, 120, {50, 45});
  loop.ProcessMessages();
  EXPECT_EQ(calls, 1);
}

// A control held by a press with its release, as the knob is.
struct HeldImageForm : TForm {
  HeldImageForm() {
    image.SetParent(this);
    image.SetBounds(10, 2, 20, 10);
    image.OnMouseDown = [this](TComponent&, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
      ++downs;
    };
    image.OnMouseUp = [this](TComponent&, TMouseButton button, TShiftState, std::int32_t,
                             std::int32_t) { ups.push_back(button); };
    image.OnMouseMove = [this](TComponent&, TShiftState, std::int32_t, std::int32_t) { ++moves; };
  }
  TImage image;
  int downs = 0;
  int moves = 0;
  std::vector<TMouseButton> ups;
};

// Alt+Tab, the Windows key or a prompt take the capture with the button still down, and a button
// let go where the window could not see it leaves only a move without it: the hold ends as its
// release would, once.
TEST_F(FormTest, AHoldWhoseReleaseCannotComeEndsAsItsReleaseWould) {
  using Button = platform::SimDesktop::Button;
  const struct {
    const char* what;
    Button button;
    TMouseButton held;
    std::function<void(platform::SimDesktop&, HWND)> endHold;
  } cases[] = {
      {"capture taken", Button::kLeft, TMouseButton::mbLeft,
       [](platform::SimDesktop& d, HWND) { d.LoseCapture(); }},
      {"cancel mode", Button::kRight, TMouseButton::mbRight,
       [](platform::SimDesktop& d, HWND w) {
         d.Post({w, WM_CANCELMODE, 0, 0});
       }},
      {"move with no button", Button::kMiddle, TMouseButton::mbMiddle,
       [](platform::SimDesktop& d, HWND w) {
         d.Post({w, WM_MOUSEMOVE, 0, MakePointLParam(60, 7)});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeldImageForm form;
    ShowAt(form, {40, 40, 100, 14});
    desktop.PressButton(c.button, {55, 45});
    loop.ProcessMessages();
    ASSERT_EQ(form.downs, 1);
    ASSERT_EQ(desktop.Capture(), form.Handle());
    c.endHold(desktop, form.Handle());
    loop.ProcessMessages();
    EXPECT_EQ(form.ups, std::vector<TMouseButton>{c.held});
    EXPECT_EQ(desktop.Capture(), nullptr);
    // No longer held: a move off the control does not reach it, and a late report adds nothing.
    const int moves = form.moves;
    desktop.MovePointer({120, 45});
    desktop.Post({form.Handle(), WM_CAPTURECHANGED, 0, 0});
    loop.ProcessMessages();
    EXPECT_EQ(form.moves, moves);
    EXPECT_EQ(form.ups.size(), 1u);
    desktop.ReleaseButton(c.button, {120, 45});
    loop.ProcessMessages();
  }
}

TEST_F(FormTest, AWindowMoveWhoseCaptureIsTakenAwayEndsWhereItWas) {
  MovableForm form;
  ShowAt(form, {40, 40, 100, 14});
  desktop.PressButton(platform::SimDesktop::Button::kLeft, {50, 45});
  desktop.MovePointer({60, 45});
  loop.ProcessMessages();
  desktop.LoseCapture();
  desktop.MovePointer({90, 50});  // the button still down, but the move is over
  loop.ProcessMessages();
  EXPECT_EQ(form.BoundsRect(), (Rect{50, 40, 100, 14}));
  EXPECT_EQ(desktop.Capture(), nullptr);
}

}  // namespace
}  // namespace quenbrel
