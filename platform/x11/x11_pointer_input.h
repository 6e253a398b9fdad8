// X pointer events as window messages: buttons 1, 2 and 3 (left, middle, right) pressed and
// released, and motion, with the position relative to the event's window in lParam and the
// buttons and keys held in wParam as Windows reports them (after the press, after the release).
// The wheel's buttons are clicks of one notch each, on their press: 4 and 5 (up, down) give
// WM_MOUSEWHEEL, 6 and 7 (left, right) WM_MOUSEHWHEEL, with the delta (+WHEEL_DELTA up and
// right) in wParam's high word, the keys in its low word, and the pointer's screen position in
// lParam.
#pragma once

#include <X11/Xlib.h>

#include <optional>

#include "platform/windowing.h"

namespace quenbrel::platform {

// Nothing for other events, for the release of the wheel's buttons and for the buttons beyond
// them.
std::optional<Message> PointerMessage(const XEvent& event, HWND window);

// The MK_ flags for an X modifier and button state.
WPARAM KeyStateFlags(unsigned int state);

// Whether an event on the window that holds the pointer grab says that the grab ended without
// our ungrab (the window or its host became unviewable, the server broke the grab): a crossing
// event in NotifyUngrab mode, made after the grab began (grabSerial: the grab request's number).
// The program's own ungrab makes such events too, after the grab is given up here.
bool EndsPointerGrab(const XEvent& event, unsigned long grabSerial);

}  // namespace quenbrel::platform
