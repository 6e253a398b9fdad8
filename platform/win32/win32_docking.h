// Docking a window of ours into another program's window on Win32, and back out. Windows wants a
// child window to carry WS_CHILD rather than WS_POPUP: as a popup it can take activation and
// keyboard focus from its parent's program when pressed.
#pragma once

#include "platform/win_types.h"

namespace quenbrel::platform {

// Makes window a child of parent (WS_CHILD set first), or with parent nullptr a top-level popup
// owned by owner again (WS_POPUP set after). When the system refuses, the window keeps its style
// and place, the reason goes to the debugger's output, and the result is false.
bool DockWindow(HWND window, HWND parent, HWND owner);

// Whether window is docked, i.e. a child window.
bool IsDocked(HWND window);

}  // namespace quenbrel::platform
