// Finding a top-level window by its class name and title, as FindWindowA does. A window manager
// may have put a client window into a frame of its own, so the search looks at each child of the
// root and, a few levels below it, at the windows that carry WM_STATE (the mark of a managed
// client). Windows are tried from the top of the stacking order down.
#pragma once

#include <X11/Xlib.h>

#include <string_view>

#include "platform/x11/x11_connection.h"

namespace quenbrel::platform {

// The first window whose WM_CLASS class is exactly className and one of whose titles equals title
// without regard to letter case; 0 when there is none. Mapped or not.
Window FindTopLevelWindow(Display* display, const X11Atoms& atoms, Window root,
                          std::string_view className, std::string_view title);

// Compares ASCII letters without regard to case and every other byte exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quenbrel::platform
