// quenbrel-send-close: sends a window the close request that a window manager's close button
// sends (a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW), so that its program ends as
// it would when a user closes it, instead of having its window destroyed under it.
//
//   quenbrel-send-close WINDOW     (an X window id, decimal or 0x hexadecimal)
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int reportedError = 0;

extern "C" int RememberError(Display*, XErrorEvent* event) {
  reportedError = event->error_code;
  return 0;
}

bool ParseWindow(const char* text, Window& window) {
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0' || value == 0 || value > 0x1FFFFFFFULL)
    return false;  // X ids have 29 bits
  window = static_cast<Window>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Window window = 0;
  if (argc != 2 || !ParseWindow(argv[1], window)) {
    std::fputs("usage: quenbrel-send-close WINDOW   (an X window id, decimal or 0x hexadecimal)\n",
               stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "quenbrel-send-close: cannot open the display \"%s\"\n",
                 XDisplayName(nullptr));
    return 1;
  }
  XSetErrorHandler(RememberError);
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);  // a window that does not exist shows up as an error here
  XCloseDisplay(display);
  if (reportedError != 0) {
    std::fprintf(stderr, "quenbrel-send-close: window %s: X error %d (no such window?)\n", argv[1],
                 reportedError);
    return 1;
  }
  return 0;
}
