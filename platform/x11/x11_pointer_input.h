// X pointer events as window messages: buttons 1, 2 and 3 (left, middle, right) pressed and
// released, and motion, with the position relative to the event's window in lParam and the
// buttons and keys held in wParam as Windows reports them (after the press, after the release).
#pragma once

#include <X11/Xlib.h>

#include <optional>

#include "platform/windowing.h"

namespace quenbrel::platform {

// Nothing for other events, for the wheel's buttons 4 to 7 and for the buttons beyond them.
std::optional<Message> PointerMessage(const XEvent& event, HWND window);

// The MK_ flags for an X modifier and button state.
WPARAM KeyStateFlags(unsigned int state);

}  // namespace quenbrel::platform
