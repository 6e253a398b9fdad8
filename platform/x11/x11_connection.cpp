#include "platform/x11/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace quenbrel::platform {
namespace {

// Protocol errors are expected in normal work: a window found a moment ago may be gone when its
// properties are read, and a foreign parent may vanish. Xlib's default handler would end the
// process for them; each call's result already tells what happened.
int IgnoreProtocolError(Display*, XErrorEvent*) { return 0; }

// Returning lets Xlib go on to the connection's exit handler, which records the loss.
int ReturnFromIoError(Display*) { return 0; }

Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

}  // namespace

std::unique_ptr<X11Connection> X11Connection::Open(std::string* error) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    if (error != nullptr) {
      const char* name = XDisplayName(nullptr);
      *error = std::string("cannot open the X display \"") + (name != nullptr ? name : "") +
               "\" (is DISPLAY set and the X server running?)";
    }
    return nullptr;
  }
  // Process-wide, like the handlers they replace.
  XSetErrorHandler(IgnoreProtocolError);
  XSetIOErrorHandler(ReturnFromIoError);
  return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display)
    : display_(display),
      fd_(ConnectionNumber(display)),
      screen_(DefaultScreen(display)),
      root_(RootWindow(display, screen_)),
      visual_(DefaultVisual(display, screen_)),
      depth_(DefaultDepth(display, screen_)) {
  XSetIOErrorExitHandler(display_, OnIoErrorExit, this);
  atoms_.wmProtocols = Intern(display_, "WM_PROTOCOLS");
  atoms_.wmDeleteWindow = Intern(display_, "WM_DELETE_WINDOW");
  atoms_.wmState = Intern(display_, "WM_STATE");
  atoms_.utf8String = Intern(display_, "UTF8_STRING");
  atoms_.netWmName = Intern(display_, "_NET_WM_NAME");
  atoms_.netWmPid = Intern(display_, "_NET_WM_PID");
  atoms_.netWmState = Intern(display_, "_NET_WM_STATE");
  atoms_.netWmStateSkipTaskbar = Intern(display_, "_NET_WM_STATE_SKIP_TASKBAR");
  atoms_.netWmStateSkipPager = Intern(display_, "_NET_WM_STATE_SKIP_PAGER");
  atoms_.netWmStateModal = Intern(display_, "_NET_WM_STATE_MODAL");
  atoms_.netWmWindowType = Intern(display_, "_NET_WM_WINDOW_TYPE");
  atoms_.netWmWindowTypeDialog = Intern(display_, "_NET_WM_WINDOW_TYPE_DIALOG");
  atoms_.netWmWindowTypeUtility = Intern(display_, "_NET_WM_WINDOW_TYPE_UTILITY");
  atoms_.netSupportingWmCheck = Intern(display_, "_NET_SUPPORTING_WM_CHECK");
  atoms_.motifWmHints = Intern(display_, "_MOTIF_WM_HINTS");
}

X11Connection::~X11Connection() {
  // After a loss Xlib makes no more requests on the display; closing it only frees its memory.
  XCloseDisplay(display_);
}

void X11Connection::OnIoErrorExit(Display*, void* self) {
  auto* connection = static_cast<X11Connection*>(self);
  if (connection->lost_) return;
  connection->lost_ = true;
  std::fprintf(stderr, "quenbrel: the connection to the X server was lost\n");
  if (connection->lostHandler_) connection->lostHandler_();
}

bool X11Connection::WindowManagerRunning() const {
  Display* display = XDisplay();
  if (display == nullptr) return false;
  // The manager's check window names itself in the same property; a stale root property names a
  // window that is gone or says otherwise.
  auto checkWindowOf = [&](Window window) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window result = 0;
    if (XGetWindowProperty(display, window, atoms_.netSupportingWmCheck, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && type == XA_WINDOW && format == 32 && count == 1) {
      result = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    }
    if (data != nullptr) XFree(data);
    return result;
  };
  const Window check = checkWindowOf(root_);
  return check != 0 && checkWindowOf(check) == check;
}

}  // namespace quenbrel::platform
