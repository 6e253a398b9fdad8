// The primary monitor's place on the X screen, from RandR: the primary output's CRTC where the
// server names a primary output, else its first active CRTC, else the whole screen.
#pragma once

#include <X11/Xlib.h>

#include "platform/geometry.h"

namespace quenbrel::platform {

Rect PrimaryMonitorBounds(Display* display, int screen);

// Asks the server for RandR's notifications of changes to the screen, its outputs and CRTCs, so
// that the monitor's place is learnt again only after one. Returns the extension's event base,
// or -1 where RandR is missing (the screen then never changes size).
int WatchScreenChanges(Display* display, int screen);
// Whether the event is one of those notifications (event base from WatchScreenChanges); it is
// handed to Xlib as RandR asks, so that the display's own screen size follows.
bool TakeScreenChange(XEvent& event, int eventBase);

}  // namespace quenbrel::platform
