/*
 * Shows and hides a one-line tip in a window that is made once and reused. The first Show has
 * Prepare create the font, colours, window and GC; each Show then measures the text, paints it
 * into a pixmap, makes that the window's background, and moves and raises the window. Hide only
 * unmaps it, so the next Show is cheap. Once the connection is lost, Show and Hide do nothing, and
 * the destructor only releases what the client holds.
 */
#include "platform/x11/x11_tooltip.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/tip_placement.h"
#include "platform/x11/x11_colors.h"
#include "platform/x11/x11_window_properties.h"

namespace quenbrel::platform {
namespace {

constexpr int kPaddingX = 4;
constexpr int kPaddingY = 2;
constexpr int kBorder = 1;
constexpr std::uint32_t kTipBackground = 0xFFFFE1;  // the pale yellow of tips

}  // namespace

X11Tooltip::~X11Tooltip() {
  Display* display = connection_.XDisplay();
  // The window exists only on the server, so it is destroyed only over a live connection. The GC
  // and font also have client memory, which is why they are freed through the display that remains
  // after a loss.
  if (display != nullptr && window_ != 0) XDestroyWindow(display, window_);
  Display* memory = connection_.XDisplayEvenIfLost();
  if (gc_ != nullptr) XFreeGC(memory, gc_);
  if (font_ != nullptr) {
    if (fontLoaded_) {
      XFreeFont(memory, font_);
    } else {
      XFreeFontInfo(nullptr, font_, 1);
    }
  }
  if (display != nullptr) XFlush(display);
}

bool X11Tooltip::Prepare(Display* display) {
  // A window that exists marks the preparation as done. When no font is found, window_ stays 0 and
  // the next Show tries again.
  if (window_ != 0) return true;
  const int screen = connection_.ScreenNumber();
  // "fixed" is built into X servers; should it be missing, the server's default font serves.
  font_ = XLoadQueryFont(display, "fixed");
  fontLoaded_ = font_ != nullptr;
  if (font_ == nullptr) font_ = XQueryFont(display, XGContextFromGC(DefaultGC(display, screen)));
  if (font_ == nullptr) return false;
  const Colormap colormap = DefaultColormap(display, screen);
  background_ = AllocPixel(display, colormap, kTipBackground, WhitePixel(display, screen));
  foreground_ = BlackPixel(display, screen);

  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.save_under = True;
  attributes.border_pixel = foreground_;
  attributes.background_pixel = background_;
  // X refuses a window of zero size, so it starts at 1 by 1; Show gives it its real size before
  // mapping it.
  window_ = XCreateWindow(display, connection_.Root(), 0, 0, 1, 1, kBorder, CopyFromParent,
                          InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWSaveUnder | CWBorderPixel | CWBackPixel,
                          &attributes);
  if (window_ == 0) return false;
  SetWindowClass(display, window_, kTipClass, kTipClass);
  SetWindowTitle(display, connection_.Atoms(), window_, "quenbrel");
  gc_ = XCreateGC(display, window_, 0, nullptr);
  // A queried font's fid is the GC's id and not a font's, so it must not be set here; the new GC
  // already uses the server's default font.
  if (fontLoaded_) XSetFont(display, gc_, font_->fid);
  return true;
}

void X11Tooltip::Show(std::string_view text, Rect beside) {
  Display* display = connection_.XDisplay();
  if (display == nullptr || !Prepare(display)) return;
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), SHRT_MAX));
  const int textWidth = XTextWidth(font_, text.data(), length);
  // For text 60 wide in a font with ascent 11 and descent 2, the window is 68 by 17, and 70 by 19
  // with its border. The upper limit keeps the size within what X's 16-bit coordinates can reach.
  const int width = std::clamp(textWidth + 2 * kPaddingX, 1, SHRT_MAX);
  const int height = font_->ascent + font_->descent + 2 * kPaddingY;
  const int screen = connection_.ScreenNumber();
  // The border lies outside the window's size: the tip takes both.
  const Point at = PlaceTip({width + 2 * kBorder, height + 2 * kBorder}, beside,
                            {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});

  // A background pixmap must have the window's depth, or the server rejects it.
  const Pixmap picture = XCreatePixmap(display, window_, static_cast<unsigned int>(width),
                                       static_cast<unsigned int>(height),
                                       static_cast<unsigned int>(connection_.XDepth()));
  XSetForeground(display, gc_, background_);
  XFillRectangle(display, picture, gc_, 0, 0, static_cast<unsigned int>(width),
                 static_cast<unsigned int>(height));
  XSetForeground(display, gc_, foreground_);
  // XDrawString takes the baseline, not the top of the text, hence the added ascent.
  XDrawString(display, picture, gc_, kPaddingX, kPaddingY + font_->ascent, text.data(), length);
  XSetWindowBackgroundPixmap(display, window_, picture);
  XFreePixmap(display, picture);  // the window keeps it as its background

  // Positions travel as signed 16-bit numbers, so a larger value would wrap to another place.
  XMoveResizeWindow(display, window_, std::clamp(at.x, -32768, 32767),
                    std::clamp(at.y, -32768, 32767), static_cast<unsigned int>(width),
                    static_cast<unsigned int>(height));
  // A new background does not repaint a window that is already mapped; clearing it does, so a tip
  // shown twice in a row gets its new text.
  XClearWindow(display, window_);
  XMapRaised(display, window_);  // raised again each time: a window may have come over it
  mapped_ = true;
  XFlush(display);
}

void X11Tooltip::Hide() {
  Display* display = connection_.XDisplay();
  if (display == nullptr || window_ == 0 || !mapped_) return;
  XUnmapWindow(display, window_);
  mapped_ = false;
  // Nothing here waits for a reply, so without the flush the request could sit in Xlib's buffer
  // and the tip stay visible.
  XFlush(display);
}

}  // namespace quenbrel::platform
