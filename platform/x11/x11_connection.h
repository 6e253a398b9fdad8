// The connection to the X server: the display, its default screen and visual, the atoms the
// backend uses, and what happens when the server goes away. Xlib would end the process when the
// connection breaks; here the loss is recorded instead, the owner is told, and from then on
// XDisplay() is nullptr so that no caller makes another X call.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>

namespace quenbrel::platform {

struct X11Atoms {
  Atom wmProtocols = 0;
  Atom wmDeleteWindow = 0;
  Atom wmState = 0;
  Atom utf8String = 0;
  Atom netWmName = 0;
  Atom netWmPid = 0;
  Atom netWmState = 0;
  Atom netWmStateSkipTaskbar = 0;
  Atom netWmStateSkipPager = 0;
  Atom netWmStateModal = 0;
  Atom netWmWindowType = 0;
  Atom netWmWindowTypeDialog = 0;
  Atom netWmWindowTypeUtility = 0;
  Atom netSupportingWmCheck = 0;
  Atom motifWmHints = 0;
};

class X11Connection {
 public:
  // Opens the display named by $DISPLAY; nullptr with the reason in *error when that fails.
  static std::unique_ptr<X11Connection> Open(std::string* error);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  // nullptr once the connection is lost.
  Display* XDisplay() const { return lost_ ? nullptr : display_; }
  bool Lost() const { return lost_; }
  // Only for freeing this side's memory (GCs, fonts) after a loss, which Xlib then does without
  // a word to the server.
  Display* XDisplayEvenIfLost() const { return display_; }
  int Fd() const { return fd_; }
  int ScreenNumber() const { return screen_; }
  Window Root() const { return root_; }
  Visual* XVisual() const { return visual_; }
  int XDepth() const { return depth_; }
  const X11Atoms& Atoms() const { return atoms_; }

  // Called once, from inside the Xlib call that met the broken connection. It must make no X
  // call.
  void SetLostHandler(std::function<void()> handler) { lostHandler_ = std::move(handler); }

  // Whether a window manager that follows the extended hints runs on the screen.
  bool WindowManagerRunning() const;

 private:
  explicit X11Connection(Display* display);
  static void OnIoErrorExit(Display* display, void* self);

  Display* display_;
  bool lost_ = false;
  int fd_ = -1;
  int screen_ = 0;
  Window root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  X11Atoms atoms_;
  std::function<void()> lostHandler_;
};

}  // namespace quenbrel::platform
