/*
 * Shows a message box drawn with core X requests and decides when it has been answered. Open
 * converts and wraps the text, measures it in the font that will draw it, lays out and creates the
 * window, and hands the window, GC and font to the object, which releases them in its destructor.
 * The owner passes events to Handle, which returns true once the box is finished: by key, by a
 * completed click, by a close request or by the window's destruction. Drawing happens in response
 * to events, with buttonHeld_ choosing the button's colour.
 */
#include "platform/x11/x11_message_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>

#include "platform/x11/x11_colors.h"
#include "platform/x11/x11_window_properties.h"

namespace quenbrel::platform {
namespace {

// StructureNotifyMask brings the MapNotify and DestroyNotify that Handle waits for. The close
// request is a ClientMessage, which needs no mask bit.
constexpr long kEventMask =
    ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;

// The text as the core font's Latin-1; characters beyond it, and bytes that are not UTF-8, as '?'.
std::string ToLatin1Lossy(std::string_view utf8) {
  std::string latin1;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      latin1.push_back(utf8[i++]);
      continue;
    }
    // A stray continuation byte (0x80 to 0xBF) gets length 1 here, which the validity check below
    // rejects.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Keeps the lead byte's payload: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For C3
    // A9 the lead gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    std::uint32_t code = lead & (0x3Fu >> (length - 1));
    bool valid = length > 1 && i + static_cast<std::size_t>(length) <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3Fu);
    }
    latin1.push_back(valid && code <= 0xFF ? static_cast<char>(code) : '?');
    // A broken sequence gives up only its first byte, so E2 followed by 'A' yields "?A". A valid
    // character outside Latin-1 is skipped whole and yields a single '?'.
    i += valid ? static_cast<std::size_t>(length) : 1;
  }
  return latin1;
}

int TextWidth(XFontStruct* font, std::string_view text) {
  return XTextWidth(font, text.data(), static_cast<int>(text.size()));
}

}  // namespace

std::unique_ptr<X11MessageBox> X11MessageBox::Open(X11Connection& connection, std::string_view text,
                                                   std::string_view caption, MessageBoxIcon icon,
                                                   Rect monitor, Window transientFor) {
  Display* display = connection.XDisplay();
  if (display == nullptr) return nullptr;
  const int screen = connection.ScreenNumber();

  // "fixed" is built into X servers; should it be missing, the server's default font serves.
  XFontStruct* font = XLoadQueryFont(display, "fixed");
  const bool fontLoaded = font != nullptr;
  // The structure queried through a GC carries the GC's id in fid, not a font's. fontLoaded
  // therefore decides later whether fid may be used and which call frees the structure.
  if (font == nullptr) font = XQueryFont(display, XGContextFromGC(DefaultGC(display, screen)));
  if (font == nullptr) return nullptr;

  // Converted before wrapping, so that the widths measured are those of the very bytes Draw sends.
  std::vector<std::string> lines =
      WrapText(ToLatin1Lossy(text), kMessageBoxMaxTextWidth,
               [&](std::string_view line) { return TextWidth(font, line); });
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, TextWidth(font, line));
  const int lineHeight = font->ascent + font->descent;
  const bool withIcon = icon == MessageBoxIcon::kError;
  const MessageBoxLayout layout =
      LayOutMessageBox({widest, lineHeight * static_cast<int>(lines.size())}, withIcon);

  const Colormap colormap = DefaultColormap(display, screen);
  const unsigned long black = BlackPixel(display, screen), white = WhitePixel(display, screen);
  // Where no colour can be allocated, 0xE1E1E1 falls back to white and 0xC4C4C4 to black, so these
  // two greys still differ.
  const Colors colors{AllocPixel(display, colormap, 0xF0F0F0, white),
                      black,
                      AllocPixel(display, colormap, 0xE1E1E1, white),
                      AllocPixel(display, colormap, 0xC4C4C4, black),
                      AllocPixel(display, colormap, 0x707070, black),
                      AllocPixel(display, colormap, 0xD42A2A, black),
                      white};

  // Centred on the monitor: with left 1920, width 1920 and a window 400 wide, x is 1920 + 760 =
  // 2680. A window larger than the monitor sticks out evenly on both sides.
  const int x = monitor.left + (monitor.width - layout.window.width) / 2;
  const int y = monitor.top + (monitor.height - layout.window.height) / 2;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = colors.background;
  attributes.border_pixel = black;
  attributes.event_mask = kEventMask;
  const Window window = XCreateWindow(
      display, connection.Root(), x, y, static_cast<unsigned int>(layout.window.width),
      static_cast<unsigned int>(layout.window.height), 0, CopyFromParent, InputOutput,
      CopyFromParent, CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
  // No object owns the font yet, so it has to be released here.
  if (window == 0) {
    if (fontLoaded)
      XFreeFont(display, font);
    else
      XFreeFontInfo(nullptr, font, 1);
    return nullptr;
  }

  // The properties are set before the window is mapped, because a window manager reads them when
  // it handles the map request.
  const X11Atoms& atoms = connection.Atoms();
  SetWindowClass(display, window, kMessageBoxClass, kMessageBoxClass);
  SetWindowTitle(display, atoms, window, caption);
  SetDeleteWindowProtocol(display, atoms, window);
  SetProcessId(display, atoms, window);
  SetPositionHints(display, window, x, y, layout.window.width, layout.window.height, true);
  XSetTransientForHint(display, window, transientFor);
  // Xlib takes format 32 property data as an array of long, even where long has 64 bits, so a
  // narrower integer would be misread.
  const long dialogType = static_cast<long>(atoms.netWmWindowTypeDialog);
  XChangeProperty(display, window, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialogType), 1);
  SetWmStateProperty(display, atoms, window, {atoms.netWmStateModal});
  if (XWMHints* hints = XAllocWMHints()) {
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XSetWMHints(display, window, hints);
    XFree(hints);
  }

  GC gc = XCreateGC(display, window, 0, nullptr);
  // With the fallback font the GC is left as created, on the server's default font; fid would not
  // name a font there.
  if (fontLoaded) XSetFont(display, gc, font->fid);
  XMapRaised(display, window);
  XFlush(display);
  return std::unique_ptr<X11MessageBox>(new X11MessageBox(
      connection, window, gc, font, fontLoaded, std::move(lines), layout, withIcon, colors));
}

// Takes over the window, GC and font. The connection is only referred to and must outlive the box,
// since the destructor still uses it.
X11MessageBox::X11MessageBox(X11Connection& connection, Window window, GC gc, XFontStruct* font,
                             bool fontLoaded, std::vector<std::string> lines,
                             MessageBoxLayout layout, bool withIcon, Colors colors)
    : connection_(connection),
      window_(window),
      gc_(gc),
      font_(font),
      fontLoaded_(fontLoaded),
      lines_(std::move(lines)),
      layout_(layout),
      withIcon_(withIcon),
      colors_(colors) {}

X11MessageBox::~X11MessageBox() {
  // Once the connection is lost Xlib sends nothing more; the frees then only release this side's
  // memory, and the window went with the server.
  Display* display = connection_.XDisplay();
  if (display != nullptr) XDestroyWindow(display, window_);
  Display* memory = connection_.XDisplayEvenIfLost();
  XFreeGC(memory, gc_);
  if (fontLoaded_) {
    XFreeFont(memory, font_);
  } else {
    XFreeFontInfo(nullptr, font_, 1);
  }
  if (display != nullptr) XFlush(display);
}

bool X11MessageBox::InButton(int x, int y) const { return layout_.button.Contains({x, y}); }

bool X11MessageBox::Handle(XEvent& event) {
  Display* display = connection_.XDisplay();
  if (display == nullptr) return false;
  switch (event.type) {
    case Expose:
      // count tells how many Expose events of the same batch are still to come. Draw repaints
      // everything, so once, on the last one, is enough.
      if (event.xexpose.count == 0) Draw();
      return false;
    case MapNotify:
      // Keys go to the box as soon as it can take them; a window manager may move focus later.
      XSetInputFocus(display, window_, RevertToParent, CurrentTime);
      return false;
    case KeyPress: {
      // Index 0 is the keysym without modifiers, so Shift does not change which keys answer.
      const KeySym key = XLookupKeysym(&event.xkey, 0);
      return key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
    }
    case ButtonPress:
      // The press only arms the button; the answer comes with the release. X keeps sending the
      // pointer's events to this window while the button is down, so a release outside it still
      // arrives and resets buttonHeld_.
      if (event.xbutton.button == Button1 && InButton(event.xbutton.x, event.xbutton.y)) {
        buttonHeld_ = true;
        DrawButton(display);
      }
      return false;
    case ButtonRelease: {
      if (event.xbutton.button != Button1 || !buttonHeld_) return false;
      // Reset before DrawButton, which reads it to pick the colour.
      buttonHeld_ = false;
      DrawButton(display);
      return InButton(event.xbutton.x,
                      event.xbutton.y);  // a press taken off the button is no answer
    }
    case DestroyNotify:
      return true;  // taken down by someone else: nobody can answer it any more
    case ClientMessage:
      return event.xclient.message_type == connection_.Atoms().wmProtocols &&
             static_cast<Atom>(event.xclient.data.l[0]) == connection_.Atoms().wmDeleteWindow;
    default:
      return false;
  }
}

void X11MessageBox::Draw() {
  Display* display = connection_.XDisplay();
  if (display == nullptr) return;
  if (withIcon_) {
    const Rect& icon = layout_.icon;
    XSetForeground(display, gc_, colors_.iconRed);
    // Xlib measures angles in 64ths of a degree, so 360 * 64 is the full disc.
    XFillArc(display, window_, gc_, icon.left, icon.top, static_cast<unsigned int>(icon.width),
             static_cast<unsigned int>(icon.height), 0, 360 * 64);
    XSetForeground(display, gc_, colors_.iconCross);
    XSetLineAttributes(display, gc_, 4, LineSolid, CapRound, JoinRound);
    // The cross keeps 5/16 of the width clear on each side: for a 32-pixel icon the inset is 10,
    // and the strokes run from pixel 10 to pixel 21.
    const int inset = icon.width * 5 / 16;
    XDrawLine(display, window_, gc_, icon.left + inset, icon.top + inset,
              icon.left + icon.width - 1 - inset, icon.top + icon.height - 1 - inset);
    XDrawLine(display, window_, gc_, icon.left + icon.width - 1 - inset, icon.top + inset,
              icon.left + inset, icon.top + icon.height - 1 - inset);
    // The GC is shared with DrawButton, whose border would otherwise come out 4 pixels thick.
    XSetLineAttributes(display, gc_, 0, LineSolid, CapButt, JoinMiter);
  }
  XSetForeground(display, gc_, colors_.text);
  const int lineHeight = font_->ascent + font_->descent;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // XDrawString places text by its baseline, hence the added ascent. With top 20, ascent 11 and
    // descent 2, the second line's baseline is 20 + 13 + 11 = 44.
    const int baseline = layout_.text.top + static_cast<int>(i) * lineHeight + font_->ascent;
    XDrawString(display, window_, gc_, layout_.text.left, baseline, lines_[i].data(),
                static_cast<int>(lines_[i].size()));
  }
  DrawButton(display);
  XFlush(display);
}

void X11MessageBox::DrawButton(Display* display) {
  const Rect& button = layout_.button;
  XSetForeground(display, gc_, buttonHeld_ ? colors_.buttonPressed : colors_.buttonFace);
  XFillRectangle(display, window_, gc_, button.left, button.top,
                 static_cast<unsigned int>(button.width), static_cast<unsigned int>(button.height));
  XSetForeground(display, gc_, colors_.buttonBorder);
  // XDrawRectangle covers one pixel more than the size it is given, so a button 75 wide passes 74
  // to keep the border on the filled area.
  XDrawRectangle(display, window_, gc_, button.left, button.top,
                 static_cast<unsigned int>(button.width - 1),
                 static_cast<unsigned int>(button.height - 1));
  XSetForeground(display, gc_, colors_.text);
  static constexpr std::string_view kLabel = "OK";
  const int labelX = button.left + (button.width - TextWidth(font_, kLabel)) / 2;
  // Centres the line's full height, then goes down by the ascent to the baseline: height 23,
  // ascent 11 and descent 2 give an offset of 5 + 11 = 16.
  const int labelY =
      button.top + (button.height - (font_->ascent + font_->descent)) / 2 + font_->ascent;
  XDrawString(display, window_, gc_, labelX, labelY, kLabel.data(),
              static_cast<int>(kLabel.size()));
  // Handle also calls this without Draw, so the new button state has to be sent from here.
  XFlush(display);
}

}  // namespace quenbrel::platform
