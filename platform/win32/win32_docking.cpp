#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // user32 itself
#include "platform/win32/win32_docking.h"

#include <string>

#include "platform/diagnostics.h"

namespace quenbrel::platform {
namespace {

constexpr LONG_PTR kPopupOrChild = WS_POPUP | WS_CHILD;

// The system's text for an error code, without its line end.
std::string SystemText(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string result(text, length);
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
    result.pop_back();
  return result;
}

void SetKind(HWND window, LONG_PTR kind) {
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  SetWindowLongPtrA(window, GWL_STYLE, (style & ~kPopupOrChild) | kind);
}

}  // namespace

bool DockWindow(HWND window, HWND parent, HWND owner) {
  const LONG_PTR before = GetWindowLongPtrA(window, GWL_STYLE);
  if (parent != nullptr) SetKind(window, WS_CHILD);
  SetLastError(ERROR_SUCCESS);
  // The previous parent, never null on success (a top-level window's is the desktop).
  const HWND previous = ::SetParent(window, parent);
  const DWORD error = GetLastError();
  if (previous == nullptr && error != ERROR_SUCCESS) {
    SetWindowLongPtrA(window, GWL_STYLE, before);
    diagnostics::WriteLine("quenbrel: the window could not be docked into its host's window: " +
                           SystemText(error) + " (error " + std::to_string(error) + ")");
    return false;
  }
  if (parent == nullptr) {
    SetKind(window, WS_POPUP);
    // A child has no owner; an unowned popup would get a taskbar entry of its own.
    SetWindowLongPtrA(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  }
  return true;
}

bool IsDocked(HWND window) { return (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0; }

}  // namespace quenbrel::platform
