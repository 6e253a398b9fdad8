#include "platform/x11/x11_window_finder.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/x11_window_properties.h"

namespace quenbrel::platform {
namespace {

// Frames of the common window managers put the client one to three levels below the root's child.
constexpr int kClientSearchDepth = 3;

// Children from the top of the stacking order down; empty when the window is gone.
std::vector<Window> ChildrenTopFirst(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> result;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return result;
  if (children != nullptr) {
    result.assign(children, children + count);
    XFree(children);
  }
  return {result.rbegin(), result.rend()};
}

bool Matches(Display* display, const X11Atoms& atoms, Window window, std::string_view className,
             std::string_view title) {
  std::optional<std::string> windowClass = ReadWindowClass(display, window);
  if (!windowClass || *windowClass != className) return false;
  for (const std::string& windowTitle : ReadWindowTitles(display, atoms, window)) {
    if (EqualIgnoringCase(windowTitle, title)) return true;
  }
  return false;
}

// The managed client windows below a child of the root, nearest first.
std::vector<Window> ClientsBelow(Display* display, const X11Atoms& atoms, Window top) {
  std::vector<Window> clients;
  std::deque<std::pair<Window, int>> pending{{top, 0}};
  while (!pending.empty()) {
    auto [window, depth] = pending.front();
    pending.pop_front();
    if (depth >= kClientSearchDepth) continue;
    for (Window child : ChildrenTopFirst(display, window)) {
      if (HasWmState(display, atoms, child)) {
        clients.push_back(child);  // a client's own children are not top-level windows
      } else {
        pending.emplace_back(child, depth + 1);
      }
    }
  }
  return clients;
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Window FindTopLevelWindow(Display* display, const X11Atoms& atoms, Window root,
                          std::string_view className, std::string_view title) {
  for (Window top : ChildrenTopFirst(display, root)) {
    // Without a window manager, or before one has framed it, the root's child is the client.
    if (Matches(display, atoms, top, className, title)) return top;
    if (HasWmState(display, atoms, top)) continue;
    for (Window client : ClientsBelow(display, atoms, top)) {
      if (Matches(display, atoms, client, className, title)) return client;
    }
  }
  return 0;
}

}  // namespace quenbrel::platform
