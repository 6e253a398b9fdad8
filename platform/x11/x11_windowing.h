// The windowing seam on X11, with Xlib. Nothing above platform/ includes this header: a program's
// main() makes the backend and installs it.
#pragma once

#include <memory>
#include <string>

#include "platform/windowing.h"

namespace quenbrel::platform {

// Connects to the display named by $DISPLAY. Returns nullptr, with a readable reason in *error
// (when error is not nullptr), when the display cannot be opened or cannot show the faces.
//
// The backend also takes SIGTERM and SIGINT for its lifetime: they, a window manager's close
// request and the end of the X session each post WM_CLOSE to the program's top-level windows.
std::unique_ptr<Windowing> CreateX11Windowing(std::string* error);

}  // namespace quenbrel::platform
