// A modal message box: a small dialog window centred on the primary monitor, titled with the
// caption, showing the text (with a core X font), an error icon if asked for, and one OK button.
// It is answered by a click on OK, by Return, Enter, Space or Escape, or by the window manager's
// close request. Tests and other programs find it by its WM_CLASS, "quenbrel-message".
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/message_box_layout.h"
#include "platform/windowing.h"
#include "platform/x11/x11_connection.h"

namespace quenbrel::platform {

inline constexpr char kMessageBoxClass[] = "quenbrel-message";

class X11MessageBox {
 public:
  // Maps the box at once; nullptr when the connection is lost or the window cannot be made.
  // transientFor: the program's window it belongs to, or the root window.
  static std::unique_ptr<X11MessageBox> Open(X11Connection& connection, std::string_view text,
                                             std::string_view caption, MessageBoxIcon icon,
                                             Rect monitor, Window transientFor);
  // Takes the window down (only the client's memory is freed once the connection is lost).
  ~X11MessageBox();
  X11MessageBox(const X11MessageBox&) = delete;
  X11MessageBox& operator=(const X11MessageBox&) = delete;

  Window XWindow() const { return window_; }
  // Handles an event for its window; true when that answered the box.
  bool Handle(XEvent& event);

 private:
  struct Colors {
    unsigned long background, text, buttonFace, buttonPressed, buttonBorder, iconRed, iconCross;
  };
  X11MessageBox(X11Connection& connection, Window window, GC gc, XFontStruct* font, bool fontLoaded,
                std::vector<std::string> lines, MessageBoxLayout layout, bool withIcon,
                Colors colors);
  void Draw();
  void DrawButton(Display* display);
  bool InButton(int x, int y) const;

  X11Connection& connection_;
  Window window_;
  GC gc_;
  XFontStruct* font_;
  bool fontLoaded_;  // loaded by name (XFreeFont) rather than queried from the GC (XFreeFontInfo)
  std::vector<std::string> lines_;  // Latin-1, as the core font wants
  MessageBoxLayout layout_;
  bool withIcon_;
  Colors colors_;
  bool buttonHeld_ = false;  // pressed on OK and not yet released
};

}  // namespace quenbrel::platform
