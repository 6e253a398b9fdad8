/*
 * Forwards each call to the installed windowing backend, looked up anew every time, so no pointer
 * to it is kept here. Each function tests for a missing backend itself and then answers with an
 * empty value or does nothing, which lets callers go without a check of their own.
 */
#include "framework/window_system.h"

#include "platform/backends.h"

namespace quenbrel {

platform::Windowing* WindowSystem() { return platform::Installed().windowing; }

HWND FindTopLevelWindow(std::string_view className, std::string_view title) {
  platform::Windowing* windowing = WindowSystem();
  return windowing != nullptr ? windowing->Find(className, title) : nullptr;
}

bool SetWindowParent(HWND child, HWND parent) {
  platform::Windowing* windowing = WindowSystem();
  // False therefore has two causes, a missing backend or a refusal.
  return windowing != nullptr && windowing->SetParent(child, parent);
}

void SetWindowVisible(HWND window, bool visible) {
  if (platform::Windowing* windowing = WindowSystem()) windowing->Show(window, visible);
}

Size WindowClientSize(HWND window) {
  platform::Windowing* windowing = WindowSystem();
  return windowing != nullptr ? windowing->ClientSize(window) : Size{};
}

Point ScreenCursorPos() {
  platform::Windowing* windowing = WindowSystem();
  return windowing != nullptr ? windowing->CursorPos() : Point{};
}

EndReason EndRequested() {
  platform::Windowing* windowing = WindowSystem();
  return windowing != nullptr ? windowing->EndRequested() : EndReason::kNone;
}

}  // namespace quenbrel
