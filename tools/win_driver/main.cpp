// quenbrel-win-driver: drives Windows programs for the end-to-end tests under Wine, where X11
// tools cannot see a docked window. One command per run; windows are named by class and title
// (FindWindowA) or by a handle printed earlier (hexadecimal). Prints results on stdout; exits 0
// on success, 1 when what was asked for is not there (in time), 2 on a usage error.
//
//   find CLASS TITLE                 the window's handle
//   wait CLASS TITLE MS              the same, waiting up to MS milliseconds
//   child PARENT CLASS TITLE MS      waits up to MS milliseconds for such a child of PARENT
//   gone CLASS TITLE MS              waits until no such window exists
//   info HANDLE                      "parent P visible V left L top T width W height H child C"
//                                    (bounds in the parent's client coordinates, the screen's if
//                                    none; C 1 for a WS_CHILD window, 0 for a popup)
//   screen                           the primary screen's "WIDTH HEIGHT"
//   box CAPTION MS                   waits for a message box of that caption; prints its text
//   answer CAPTION                   presses the OK button of that message box
//   click X Y                        a left click at screen point X, Y (SendInput)
//   drag X1 Y1 X2 Y2                 presses at X1, Y1, moves to X2, Y2 in steps, releases
//   close HANDLE                     posts WM_CLOSE
//   hold PATH MS                     opens the file PATH sharing nothing with anybody, as a virus
//                                    scanner may, prints "held", and keeps it open MS milliseconds
#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // a driver of other programs: user32 itself
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/binary_output.h"
#include "platform/win_types.h"

namespace {

constexpr int kMissing = 1;
constexpr int kUsage = 2;

HWND ParseHandle(const char* text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(text, nullptr, 16)));
}

void PrintHandle(HWND window) {
  std::printf("%llx\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
}

// Polls every 20 ms until found() returns true or ms have passed.
template <typename Found>
bool WaitFor(int ms, Found found) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(ms);
  for (;;) {
    if (found()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(20);
  }
}

HWND FindBox(const char* caption) { return FindWindowA("#32770", caption); }

void SendMouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

void MoveTo(int x, int y) {
  SetCursorPos(x, y);
  SendMouse(MOUSEEVENTF_MOVE);  // a zero move reports the new position to the window under it
  Sleep(30);
}

int Run(const std::vector<std::string>& a) {
  const std::size_t n = a.size();
  if (n == 3 && a[0] == "find") {
    HWND window = FindWindowA(a[1].c_str(), a[2].c_str());
    if (window == nullptr) return kMissing;
    PrintHandle(window);
    return 0;
  }
  if (n == 4 && a[0] == "wait") {
    HWND window = nullptr;
    if (!WaitFor(std::atoi(a[3].c_str()),
                 [&] { return (window = FindWindowA(a[1].c_str(), a[2].c_str())) != nullptr; }))
      return kMissing;
    PrintHandle(window);
    return 0;
  }
  if (n == 5 && a[0] == "child") {
    HWND parent = ParseHandle(a[1].c_str());
    HWND window = nullptr;
    if (!WaitFor(std::atoi(a[4].c_str()), [&] {
          return (window = FindWindowExA(parent, nullptr, a[2].c_str(), a[3].c_str())) != nullptr;
        }))
      return kMissing;
    PrintHandle(window);
    return 0;
  }
  if (n == 4 && a[0] == "gone") {
    return WaitFor(std::atoi(a[3].c_str()),
                   [&] { return FindWindowA(a[1].c_str(), a[2].c_str()) == nullptr; })
               ? 0
               : kMissing;
  }
  if (n == 2 && a[0] == "info") {
    HWND window = ParseHandle(a[1].c_str());
    RECT place{};
    if (!IsWindow(window) || !GetWindowRect(window, &place)) return kMissing;
    HWND parent = GetAncestor(window, GA_PARENT);
    if (parent == GetDesktopWindow()) parent = nullptr;
    POINT topLeft{place.left, place.top};
    if (parent != nullptr) ScreenToClient(parent, &topLeft);
    const bool child = (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0;
    std::printf("parent %llx visible %d left %ld top %ld width %ld height %ld child %d\n",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(parent)),
                IsWindowVisible(window) ? 1 : 0, static_cast<long>(topLeft.x),
                static_cast<long>(topLeft.y), static_cast<long>(place.right - place.left),
                static_cast<long>(place.bottom - place.top), child ? 1 : 0);
    return 0;
  }
  if (n == 1 && a[0] == "screen") {
    std::printf("%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return 0;
  }
  if (n == 3 && a[0] == "box") {
    HWND box = nullptr;
    if (!WaitFor(std::atoi(a[2].c_str()), [&] { return (box = FindBox(a[1].c_str())) != nullptr; }))
      return kMissing;
    char text[1024] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // the box's static text
    std::printf("%s\n", text);
    return 0;
  }
  if (n == 2 && a[0] == "answer") {
    HWND box = FindBox(a[1].c_str());
    if (box == nullptr) return kMissing;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    return 0;
  }
  if (n == 3 && a[0] == "click") {
    MoveTo(std::atoi(a[1].c_str()), std::atoi(a[2].c_str()));
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Sleep(30);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Sleep(30);
    return 0;
  }
  if (n == 5 && a[0] == "drag") {
    const int x1 = std::atoi(a[1].c_str()), y1 = std::atoi(a[2].c_str());
    const int x2 = std::atoi(a[3].c_str()), y2 = std::atoi(a[4].c_str());
    MoveTo(x1, y1);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Sleep(30);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
      MoveTo(x1 + (x2 - x1) * i / kSteps, y1 + (y2 - y1) * i / kSteps);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Sleep(30);
    return 0;
  }
  if (n == 2 && a[0] == "close") {
    HWND window = ParseHandle(a[1].c_str());
    if (!IsWindow(window)) return kMissing;
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (n == 3 && a[0] == "hold") {
    HANDLE file = CreateFileA(a[1].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kMissing;
    std::puts("held");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(a[2].c_str())));
    CloseHandle(file);
    return 0;
  }
  std::fputs(
      "usage: quenbrel-win-driver "
      "find|wait|child|gone|info|screen|box|answer|click|drag|close|hold ...\n",
      stderr);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  quenbrel::UseBinaryStandardOutput();
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
