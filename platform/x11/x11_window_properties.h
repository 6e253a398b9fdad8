// Reading and writing the properties by which window managers, taskbars and other programs know a
// top-level window: its class, its title, its decorations and its extended state.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/x11_connection.h"

namespace quenbrel::platform {

// WM_CLASS: the instance name, then the class name.
void SetWindowClass(Display* display, Window window, const std::string& instance,
                    const std::string& className);
// The class name of WM_CLASS; nothing when the window has none.
std::optional<std::string> ReadWindowClass(Display* display, Window window);

// The title, UTF-8, in _NET_WM_NAME and, for older readers, in WM_NAME (Latin-1 where it can be).
void SetWindowTitle(Display* display, const X11Atoms& atoms, Window window, std::string_view title);
// Every title the window carries, each as UTF-8: _NET_WM_NAME and WM_NAME.
std::vector<std::string> ReadWindowTitles(Display* display, const X11Atoms& atoms, Window window);

// _MOTIF_WM_HINTS asking for no border and no title bar.
void SetNoDecorations(Display* display, const X11Atoms& atoms, Window window);
void SetDeleteWindowProtocol(Display* display, const X11Atoms& atoms, Window window);
void SetProcessId(Display* display, const X11Atoms& atoms, Window window);
// WM_CLIENT_MACHINE: the host the program runs on, which goes with _NET_WM_PID.
void SetClientMachine(Display* display, Window window);
// _NET_WM_WINDOW_TYPE: one type.
void SetWindowType(Display* display, const X11Atoms& atoms, Window window, Atom type);

// The window's wish for its place and size, which managers keep to for user-specified positions.
// A fixed size (minimum = maximum = the size) keeps managers from offering to resize or maximize.
void SetPositionHints(Display* display, Window window, int x, int y, int width, int height,
                      bool fixedSize);

// _NET_WM_STATE. An unmapped window carries it as a property; a mapped one asks the window
// manager, which owns the property then (and it is written directly when no manager runs).
void SetWmStateProperty(Display* display, const X11Atoms& atoms, Window window,
                        const std::vector<Atom>& states);
void RequestWmStateChange(Display* display, const X11Atoms& atoms, Window root, Window window,
                          bool add, Atom first, Atom second);
std::vector<Atom> ReadAtomList(Display* display, Window window, Atom property);

bool HasWmState(Display* display, const X11Atoms& atoms, Window window);

// Latin-1 bytes as UTF-8, and UTF-8 as Latin-1 (nothing when a character has no Latin-1 form or
// the text is not valid UTF-8).
std::string Latin1ToUtf8(std::string_view latin1);
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);

}  // namespace quenbrel::platform
