/*
 * Finds the primary monitor's rectangle and tracks changes to the screen layout.
 * PrimaryMonitorBounds asks RandR first and falls back on Xlib's own screen size.
 * WatchScreenChanges returns the event base that TakeScreenChange needs to recognise the
 * notifications. Without QUENBREL_HAVE_XRANDR, only the fallback remains and no event is ever
 * taken.
 */
#include "platform/x11/x11_screen.h"

#ifdef QUENBREL_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif

#include <optional>

namespace quenbrel::platform {
namespace {

#ifdef QUENBREL_HAVE_XRANDR
std::optional<Rect> CrtcBounds(Display* display, XRRScreenResources* resources, RRCrtc crtc) {
  // An output that is switched off has no CRTC.
  if (crtc == None) return std::nullopt;
  XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, crtc);
  if (info == nullptr) return std::nullopt;
  std::optional<Rect> bounds;
  // A CRTC without a mode shows nothing, so it must not pass for a monitor.
  if (info->mode != None && info->width > 0 && info->height > 0) {
    bounds = Rect{info->x, info->y, static_cast<std::int32_t>(info->width),
                  static_cast<std::int32_t>(info->height)};
  }
  XRRFreeCrtcInfo(info);
  return bounds;
}

std::optional<Rect> RandrPrimaryBounds(Display* display, int screen) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
      !XRRQueryVersion(display, &major, &minor))
    return std::nullopt;
  if (major < 1 || (major == 1 && minor < 3)) return std::nullopt;  // no primary output before 1.3
  const Window root = RootWindow(display, screen);
  // The "Current" call returns what the server already knows; the plain one may probe the
  // hardware, which can be slow.
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (resources == nullptr) return std::nullopt;
  std::optional<Rect> bounds;
  if (RROutput primary = XRRGetOutputPrimary(display, root); primary != None) {
    if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary)) {
      bounds = CrtcBounds(display, resources, output->crtc);
      XRRFreeOutputInfo(output);
    }
  }
  // Also reached when the primary output is off: if crtcs[0] is idle too and crtcs[1] is active,
  // the bounds are those of crtcs[1].
  for (int i = 0; !bounds && i < resources->ncrtc; ++i)
    bounds = CrtcBounds(display, resources, resources->crtcs[i]);
  XRRFreeScreenResources(resources);
  return bounds;
}
#endif

}  // namespace

int WatchScreenChanges(Display* display, int screen) {
#ifdef QUENBREL_HAVE_XRANDR
  int eventBase = 0, errorBase = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase)) return -1;
  XRRSelectInput(display, RootWindow(display, screen),
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  return eventBase;
#else
  (void)display;
  (void)screen;
  return -1;
#endif
}

bool TakeScreenChange(XEvent& event, int eventBase) {
#ifdef QUENBREL_HAVE_XRANDR
  if (eventBase < 0) return false;
  // RRNotify is the one event type that carries both CRTC and output changes.
  if (event.type != eventBase + RRScreenChangeNotify && event.type != eventBase + RRNotify)
    return false;
  // Without this, DisplayWidth and DisplayHeight would keep the old size, and the fallback in
  // PrimaryMonitorBounds with them.
  XRRUpdateConfiguration(&event);
  return true;
#else
  (void)event;
  (void)eventBase;
  return false;
#endif
}

Rect PrimaryMonitorBounds(Display* display, int screen) {
#ifdef QUENBREL_HAVE_XRANDR
  if (std::optional<Rect> bounds = RandrPrimaryBounds(display, screen)) return *bounds;
#endif
  return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

}  // namespace quenbrel::platform
