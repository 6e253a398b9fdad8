/*
 * Turns X pointer events into window messages without keeping any state. PointerMessage tries a
 * button event against the wheel table first and the button table second, and builds wParam from
 * the X state through KeyStateFlags. Wheel messages carry root coordinates, while button and
 * motion messages carry those of the event's window. EndsPointerGrab stands apart: it judges
 * crossing events by their request number.
 */
#include "platform/x11/x11_pointer_input.h"

namespace quenbrel::platform {
namespace {

// Not among the shared declarations, which carry only the button flags; the values are Windows'.
constexpr WPARAM kMkShift = 0x0004;
constexpr WPARAM kMkControl = 0x0008;

struct ButtonMessages {
  UINT down;
  UINT up;
  WPARAM flag;
};

std::optional<ButtonMessages> MessagesForButton(unsigned int button) {
  switch (button) {
    case Button1:
      return ButtonMessages{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON};
    case Button2:
      return ButtonMessages{WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON};
    case Button3:
      return ButtonMessages{WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON};
    default:
      return std::nullopt;  // the wheel (4 to 7) and extra buttons
  }
}

struct WheelClick {
  UINT message;
  int delta;
};

std::optional<WheelClick> WheelClickOf(unsigned int button) {
  switch (button) {
    case 4:
      return WheelClick{WM_MOUSEWHEEL, WHEEL_DELTA};
    case 5:
      return WheelClick{WM_MOUSEWHEEL, -WHEEL_DELTA};
    case 6:
      return WheelClick{WM_MOUSEHWHEEL, -WHEEL_DELTA};
    case 7:
      return WheelClick{WM_MOUSEHWHEEL, WHEEL_DELTA};
    default:
      return std::nullopt;
  }
}

}  // namespace

// The bits must be mapped one by one because the two sets clash: X's ShiftMask is 1, which is the
// value of MK_LBUTTON. Lock and the other modifiers are dropped.
WPARAM KeyStateFlags(unsigned int state) {
  WPARAM flags = 0;
  if (state & Button1Mask) flags |= MK_LBUTTON;
  if (state & Button2Mask) flags |= MK_MBUTTON;
  if (state & Button3Mask) flags |= MK_RBUTTON;
  if (state & ShiftMask) flags |= kMkShift;
  if (state & ControlMask) flags |= kMkControl;
  return flags;
}

// With grabSerial 100, an event numbered 99 gives -1 and is left over from before the grab; 100
// gives 0 and counts.
bool EndsPointerGrab(const XEvent& event, unsigned long grabSerial) {
  if (event.type != EnterNotify && event.type != LeaveNotify) return false;
  if (event.xcrossing.mode != NotifyUngrab) return false;
  // Request numbers wrap: the difference, taken as signed, says which came first.
  return static_cast<long>(event.xany.serial - grabSerial) >= 0;
}

std::optional<Message> PointerMessage(const XEvent& event, HWND window) {
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& button = event.xbutton;
      if (std::optional<WheelClick> wheel = WheelClickOf(button.button)) {
        // X sends a press and a release for each notch, so answering both would scroll twice.
        if (event.type != ButtonPress) return std::nullopt;
        return Message{window, wheel->message,
                       MakeWheelWParam(wheel->delta, KeyStateFlags(button.state)),
                       MakePointLParam(button.x_root, button.y_root)};
      }
      std::optional<ButtonMessages> messages = MessagesForButton(button.button);
      if (!messages) return std::nullopt;
      // X reports the state before the event; Windows the state after it.
      WPARAM keys = KeyStateFlags(button.state);
      // A left press with the right button held arrives as Button3Mask and becomes MK_RBUTTON |
      // MK_LBUTTON; the left release then arrives with both masks and leaves MK_RBUTTON.
      keys = event.type == ButtonPress ? keys | messages->flag : keys & ~messages->flag;
      return Message{window, event.type == ButtonPress ? messages->down : messages->up, keys,
                     MakePointLParam(button.x, button.y)};
    }
    case MotionNotify:
      return Message{window, WM_MOUSEMOVE, KeyStateFlags(event.xmotion.state),
                     MakePointLParam(event.xmotion.x, event.xmotion.y)};
    default:
      return std::nullopt;
  }
}

}  // namespace quenbrel::platform
