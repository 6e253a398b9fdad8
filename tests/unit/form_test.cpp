// The form's pointer routing on the simulated desktop: the wheel's messages reach the form's
// wheel events, and a press where the hit test says HTCAPTION moves the window from where the
// press was.
#include "framework/form.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace quenbrel
