/*
 * Writes and reads window properties through a few shared helpers, and converts text between
 * Latin-1 and UTF-8 for them. Writers go mostly through ChangeBytes for text and ChangeLongs for
 * 32-bit items, both of which replace the old value. Readers go through ReadProperty, whose
 * PropertyData owns Xlib's buffer, so results are copied out before it goes out of scope. The type
 * is checked there, but the format is left to the callers, which must test it before interpreting
 * the data.
 */
#include "platform/x11/x11_window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdint>

namespace quenbrel::platform {
namespace {

// A property read in one piece; frees what Xlib allocated.
struct PropertyData {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  PropertyData() = default;
  // A copy would free the same buffer a second time.
  PropertyData(const PropertyData&) = delete;
  PropertyData& operator=(const PropertyData&) = delete;
  ~PropertyData() {
    if (data != nullptr) XFree(data);
  }
};

// At most 64 KiB of a property, which is far more than any title or state list needs. A property
// of another type than the one asked for counts as missing.
bool ReadProperty(Display* display, Window window, Atom property, Atom type, PropertyData& out) {
  // The length below counts 32-bit units: 16384 * 4 = 65536 bytes. What remains beyond that is
  // reported in `after` and ignored, so a longer value is cut short.
  unsigned long after = 0;
  // Success alone is not enough: Xlib also returns it for a missing property (type None) and for
  // one of another type, which comes with its real type but no data. An empty property of the
  // right type does count as found, with count 0. `out` must be fresh, because an earlier buffer
  // in it would be overwritten without being freed.
  return XGetWindowProperty(display, window, property, 0, 16384, False, type, &out.type,
                            &out.format, &out.count, &after, &out.data) == Success &&
         out.data != nullptr && out.type != None && (type == AnyPropertyType || out.type == type);
}

void ChangeBytes(Display* display, Window window, Atom property, Atom type,
                 std::string_view bytes) {
  XChangeProperty(display, window, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()));
}

// Format-32 properties travel through Xlib as arrays of long.
void ChangeLongs(Display* display, Window window, Atom property, Atom type,
                 const std::vector<long>& values) {
  // The count is in items, not bytes. Where long has 64 bits, Xlib sends the low 32 of each, so
  // passing an array of 32-bit integers would make it read past the end.
  XChangeProperty(display, window, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
}

}  // namespace

void SetWindowClass(Display* display, Window window, const std::string& instance,
                    const std::string& className) {
  // WM_CLASS is the two names one after the other, each ending in a zero byte.
  std::string value = instance;
  // Instance "a" and class "b" give the four bytes a, 0, b, 0. The zeros are pushed singly because
  // appending a C string would stop at the zero.
  value.push_back('\0');
  value += className;
  value.push_back('\0');
  ChangeBytes(display, window, XA_WM_CLASS, XA_STRING, value);
}

std::optional<std::string> ReadWindowClass(Display* display, Window window) {
  PropertyData property;
  if (!ReadProperty(display, window, XA_WM_CLASS, XA_STRING, property) || property.format != 8)
    return std::nullopt;
  // The view is built with the count, since a plain C string would end after the instance name.
  std::string_view value(reinterpret_cast<const char*>(property.data), property.count);
  const std::size_t end = value.find('\0');
  if (end == std::string_view::npos) return std::nullopt;  // no class part after the instance
  std::string_view className = value.substr(end + 1);
  // The closing zero may be absent: find then returns npos and substr keeps the whole rest.
  className = className.substr(0, className.find('\0'));
  return std::string(className);
}

void SetWindowTitle(Display* display, const X11Atoms& atoms, Window window,
                    std::string_view title) {
  ChangeBytes(display, window, atoms.netWmName, atoms.utf8String, title);
  // "é" (C3 A9) is written to WM_NAME as the single byte E9 with type STRING. "€" has no Latin-1
  // form, so the title goes in unchanged, and the type UTF8_STRING tells readers so.
  if (std::optional<std::string> latin1 = Utf8ToLatin1(title)) {
    ChangeBytes(display, window, XA_WM_NAME, XA_STRING, *latin1);
  } else {
    ChangeBytes(display, window, XA_WM_NAME, atoms.utf8String, title);
  }
}

std::vector<std::string> ReadWindowTitles(Display* display, const X11Atoms& atoms, Window window) {
  std::vector<std::string> titles;
  {
    // The block gives each read its own PropertyData and frees the first buffer before the second
    // read.
    PropertyData property;
    if (ReadProperty(display, window, atoms.netWmName, atoms.utf8String, property) &&
        property.format == 8)
      titles.emplace_back(reinterpret_cast<const char*>(property.data), property.count);
  }
  PropertyData property;
  // Any type is accepted because WM_NAME may be STRING or UTF8_STRING, as SetWindowTitle itself
  // writes it. A window with both properties usually yields the same title twice.
  if (ReadProperty(display, window, XA_WM_NAME, AnyPropertyType, property) &&
      property.format == 8) {
    std::string_view bytes(reinterpret_cast<const char*>(property.data), property.count);
    // STRING is Latin-1; UTF8_STRING and COMPOUND_TEXT keep plain ASCII as it is.
    titles.push_back(property.type == XA_STRING ? Latin1ToUtf8(bytes) : std::string(bytes));
  }
  return titles;
}

void SetNoDecorations(Display* display, const X11Atoms& atoms, Window window) {
  // flags, functions, decorations, input mode, status; flag 2 says "decorations are given".
  constexpr long kDecorationsGiven = 2;
  // The property's type is its own atom, not a general one such as CARDINAL. The third value, 0,
  // asks for no decorations at all.
  ChangeLongs(display, window, atoms.motifWmHints, atoms.motifWmHints,
              {kDecorationsGiven, 0, 0, 0, 0});
}

// With this protocol set, the window manager asks for a close with a client message; without it,
// closing the window usually cuts the program's connection. XSetWMProtocols replaces the whole
// list, so a further protocol has to be added to this array.
void SetDeleteWindowProtocol(Display* display, const X11Atoms& atoms, Window window) {
  Atom protocols[] = {atoms.wmDeleteWindow};
  XSetWMProtocols(display, window, protocols, 1);
}

void SetProcessId(Display* display, const X11Atoms& atoms, Window window) {
  ChangeLongs(display, window, atoms.netWmPid, XA_CARDINAL, {static_cast<long>(getpid())});
}

void SetClientMachine(Display* display, Window window) {
  char name[256] = {};
  // The buffer starts zeroed and its last byte is withheld from gethostname, so even a truncated
  // name ends in a zero. On failure or an empty name, the property is not set.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return;
  ChangeBytes(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, name);
}

void SetWindowType(Display* display, const X11Atoms& atoms, Window window, Atom type) {
  ChangeLongs(display, window, atoms.netWmWindowType, XA_ATOM, {static_cast<long>(type)});
}

void SetPositionHints(Display* display, Window window, int x, int y, int width, int height,
                      bool fixedSize) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  // The US flags present the place and size as the user's choice, the P flags as the program's.
  hints->flags = USPosition | PPosition | USSize | PSize;
  hints->x = x;
  hints->y = y;
  hints->width = width;
  hints->height = height;
  if (fixedSize) {
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
  }
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

void SetWmStateProperty(Display* display, const X11Atoms& atoms, Window window,
                        const std::vector<Atom>& states) {
  // An empty list removes the property, so no state from an earlier call lingers.
  if (states.empty()) {
    XDeleteProperty(display, window, atoms.netWmState);
    return;
  }
  std::vector<long> values(states.begin(), states.end());
  ChangeLongs(display, window, atoms.netWmState, XA_ATOM, values);
}

void RequestWmStateChange(Display* display, const X11Atoms& atoms, Window root, Window window,
                          bool add, Atom first, Atom second) {
  XEvent event{};
  // The message names the window but is sent to the root with the substructure masks, because that
  // is where a window manager listens. Two states can change in one request, such as the
  // horizontal and vertical halves of maximizing; `second` is 0 when there is just one.
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atoms.netWmState;
  event.xclient.format = 32;
  event.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  event.xclient.data.l[1] = static_cast<long>(first);
  event.xclient.data.l[2] = static_cast<long>(second);
  event.xclient.data.l[3] = 1;  // the request comes from an application
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

std::vector<Atom> ReadAtomList(Display* display, Window window, Atom property) {
  PropertyData data;
  std::vector<Atom> atoms;
  if (!ReadProperty(display, window, property, XA_ATOM, data) || data.format != 32) return atoms;
  // Xlib hands out format-32 items as longs, whatever their width, so the data must not be read as
  // 32-bit integers. An empty result can mean a missing property, a wrong type or an empty list.
  const auto* values = reinterpret_cast<const unsigned long*>(data.data);
  atoms.assign(values, values + data.count);
  return atoms;
}

// Only the property's presence counts; the state stored in it is not looked at.
bool HasWmState(Display* display, const X11Atoms& atoms, Window window) {
  PropertyData data;
  return ReadProperty(display, window, atoms.wmState, atoms.wmState, data);
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8.push_back(c);
    } else {
      // 0xE9 becomes C3 A9: its top two bits (3) go into the lead byte, C0 | 03, and its low six
      // (29) into the next, 80 | 29.
      utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return utf8;
}

std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
  std::string latin1;
  latin1.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      latin1.push_back(utf8[i]);
      continue;
    }
    // Latin-1 above ASCII is U+0080..U+00FF: lead byte 0xC2 or 0xC3 and one continuation byte.
    if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= utf8.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(utf8[i + 1]);
    // A continuation byte has the form 10xxxxxx. A lead byte at the very end of the text has
    // already failed the length test above, so this read stays in range.
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // The reverse of Latin1ToUtf8: C3 A9 gives (3 << 6) | 29 = E9, and C2 A0 gives (2 << 6) | 20 =
    // A0. The extra step of `i` then skips the continuation byte, which would otherwise be taken
    // for a lead byte and rejected.
    latin1.push_back(static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F)));
    ++i;
  }
  return latin1;
}

}  // namespace quenbrel::platform
