// The primary monitor's place on the X screen, from RandR: the primary output's CRTC where the
// server names a primary output, else its first active CRTC, else the whole screen.
#pragma once

#include <X11/Xlib.h>

#include "platform/geometry.h"

namespace quenbrel::platform {

Rect PrimaryMonitorBounds(Display* display, int screen);

}  // namespace quenbrel::platform
