// The X11 tip: an override-redirect window (no window manager places or decorates it) showing
// one line of text in the core font "fixed", black on the pale yellow of tips, with a black
// border. Its picture is the window's background pixmap, so the server redraws it by itself and
// no Expose needs answering. Tests find it by its title, "quenbrel", and WM_CLASS, "quenbrel-tip".
#pragma once

#include <X11/Xlib.h>

#include <string_view>

#include "platform/geometry.h"
#include "platform/x11/x11_connection.h"

namespace quenbrel::platform {

inline constexpr char kTipClass[] = "quenbrel-tip";

class X11Tooltip {
 public:
  explicit X11Tooltip(X11Connection& connection) : connection_(connection) {}
  ~X11Tooltip();
  X11Tooltip(const X11Tooltip&) = delete;
  X11Tooltip& operator=(const X11Tooltip&) = delete;

  // Shows the text beside `beside` (screen coordinates), as PlaceTip places it on the screen.
  void Show(std::string_view text, Rect beside);
  void Hide();

 private:
  // Makes the window, the GC and the font the first time; false when it cannot.
  bool Prepare(Display* display);

  X11Connection& connection_;
  Window window_ = 0;
  GC gc_ = nullptr;
  XFontStruct* font_ = nullptr;
  bool fontLoaded_ = false;  // loaded by name (XFreeFont) rather than queried (XFreeFontInfo)
  unsigned long background_ = 0;
  unsigned long foreground_ = 0;
  bool mapped_ = false;
};

}  // namespace quenbrel::platform
