// The Win32 tip: a small topmost popup that takes no input and no activation, showing one line of
// text in the system's status font on the system's tip colours (COLOR_INFOBK, COLOR_INFOTEXT)
// with a thin border, placed by PlaceTip on the monitor of what it stands beside. While it is
// shown, the owner's leaving is tracked (TrackMouseEvent), so the owner gets WM_MOUSELEAVE. Its
// window class is "quenbrel-tip"; it paints itself, outside the framework's windows.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace quenbrel::platform {

class Win32Tooltip {
 public:
  explicit Win32Tooltip(HINSTANCE instance) : instance_(instance) {}
  ~Win32Tooltip();
  Win32Tooltip(const Win32Tooltip&) = delete;
  Win32Tooltip& operator=(const Win32Tooltip&) = delete;

  void Show(HWND owner, std::string_view text, Rect beside);
  void Hide();

 private:
  // Makes the window and the font the first time; false when it cannot.
  bool Prepare();
  void Paint();
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::string text_;
};

}  // namespace quenbrel::platform
