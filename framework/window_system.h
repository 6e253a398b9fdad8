// The window system as the framework and the program reach it: the windowing backend that the
// program's entry installed (platform/backends.h), reached here and nowhere else above the
// platform, and the few system calls that a form's handlers make of it.
#pragma once

#include <string_view>

#include "platform/geometry.h"
#include "platform/win_types.h"
#include "platform/windowing.h"

namespace quenbrel {

// Why the window system asked the program to end.
using EndReason = platform::EndRequest;

// The installed windowing backend; nullptr when none is installed.
platform::Windowing* WindowSystem();

// Without a window system: nullptr, nothing, the origin, EndReason::kNone.
// The first top-level window with this class name and title (the title compared without regard to
// letter case), visible or not (FindWindow).
HWND FindTopLevelWindow(std::string_view className, std::string_view title);
// Makes child a child window of parent (SetParent); false when the window system refused.
bool SetWindowParent(HWND child, HWND parent);
// Shows or hides a window; hiding the application's window removes its taskbar entry (ShowWindow).
void SetWindowVisible(HWND window, bool visible);
// The size of a window's client area (GetClientRect).
Size WindowClientSize(HWND window);
// The pointer's position on the screen (GetCursorPos).
Point ScreenCursorPos();
// The strongest reason so far why the window system asked the program to end.
EndReason EndRequested();

}  // namespace quenbrel
