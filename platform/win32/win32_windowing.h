// The windowing seam on Win32 (user32, gdi32). Nothing above platform/ includes this header: the
// Windows entry makes the backend and installs it.
//
// The framework runs its own message loop over this backend: Next hands it the queued messages
// of our own windows (and of the thread) that its window procedures act on (pointer input,
// timers, close requests, device notifications, private messages); everything else in the queue
// (painting, keyboard, non-client input, other windows of the thread) goes to the system's
// processing here. A form's window is a borderless popup owned by the application window, which
// carries the taskbar entry, and docked a child window of the host's (win32_docking.h); its
// pixels are the composed face, presented on WM_PAINT. Moves by the window's own edge are made by
// the framework itself (SetBounds); other moves are posted to the form as WM_MOVE. A capture
// taken away from our window is posted to it as WM_CAPTURECHANGED. Message boxes run on a thread
// of their own, so that the framework's loop goes on while one is open; pointer input to the
// program is held off meanwhile.
#pragma once

#include <memory>

#include "platform/windowing.h"

namespace quenbrel::platform {

std::unique_ptr<Windowing> CreateWin32Windowing();

}  // namespace quenbrel::platform
