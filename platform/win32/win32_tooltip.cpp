// Show creates the window on first use through Prepare, stores the text, measures it, then sizes,
// places and invalidates the window. The drawing comes with WM_PAINT: Procedure finds the object
// through the window's user data and calls Paint. Measuring and painting share the font, the
// stored text and the padding constants, so a change to one side must be made on the other or the
// text no longer fits its box.
#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // the tip's own window calls user32 itself
#include "platform/win32/win32_tooltip.h"

#include <algorithm>
#include <climits>

#include "platform/tip_placement.h"

namespace quenbrel::platform {
namespace {

constexpr char kTipClass[] = "quenbrel-tip";
constexpr int kPaddingX = 4;
constexpr int kPaddingY = 2;

int TextLength(const std::string& text) {
  // GDI takes the length as an int, so a longer text is cut.
  return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

}  // namespace

Win32Tooltip::~Win32Tooltip() {
  if (window_ != nullptr) {
    // Cleared first, so that messages sent during destruction get default processing instead of
    // reaching this object.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_ != nullptr) DeleteObject(font_);
}

bool Win32Tooltip::Prepare() {
  if (window_ != nullptr) return true;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_SAVEBITS;
  windowClass.lpfnWndProc = &Win32Tooltip::Procedure;
  windowClass.hInstance = instance_;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.lpszClassName = kTipClass;
  RegisterClassExA(&windowClass);  // fails harmlessly when the class is there already

  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font_ = CreateFontIndirectA(&metrics.lfStatusFont);

  // Created hidden at 1 by 1, since Show sizes it; the last argument reaches WM_NCCREATE as
  // lpCreateParams.
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kTipClass, "",
                            WS_POPUP | WS_BORDER, 0, 0, 1, 1, nullptr, nullptr, instance_, this);
  return window_ != nullptr;
}

void Win32Tooltip::Show(HWND owner, std::string_view text, Rect beside) {
  if (!Prepare()) return;
  text_ = std::string(text);

  // Without a device context the extent stays 0 and the tip is only padding and border.
  SIZE extent{0, 0};
  if (HDC dc = GetDC(window_)) {
    HGDIOBJ previous = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32A(dc, text_.c_str(), TextLength(text_), &extent);
    SelectObject(dc, previous);
    ReleaseDC(window_, dc);
  }
  const int border = GetSystemMetrics(SM_CXBORDER);
  // A text of 100 by 13 with a border of 1 gives 110 by 19.
  const Size size{extent.cx + 2 * (kPaddingX + border), extent.cy + 2 * (kPaddingY + border)};

  RECT area{beside.left, beside.top, beside.left + beside.width, beside.top + beside.height};
  // The primary screen stands in when the monitor query fails.
  Rect screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& r = monitor.rcMonitor;
    screen = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  const Point at = PlaceTip(size, beside, screen);
  SetWindowPos(window_, HWND_TOPMOST, at.x, at.y, size.width, size.height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A new text of the same size at the same place would otherwise not cause a repaint.
  InvalidateRect(window_, nullptr, TRUE);

  // Tracking ends once WM_MOUSELEAVE has been posted, so each Show asks for it again.
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = owner;
  TrackMouseEvent(&track);
}

void Win32Tooltip::Hide() {
  if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
}

void Win32Tooltip::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window_, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
  HGDIOBJ previous = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  // Client coordinates exclude the border, so only the padding is added here.
  TextOutA(dc, kPaddingX, kPaddingY, text_.c_str(), TextLength(text_));
  SelectObject(dc, previous);
  EndPaint(window_, &paint);
}

LRESULT CALLBACK Win32Tooltip::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null before WM_NCCREATE and once the destructor has cleared it; default processing then
  // applies.
  auto* self = reinterpret_cast<Win32Tooltip*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // the pointer goes through to what lies below
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_PAINT:
      if (self != nullptr) {
        self->Paint();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace quenbrel::platform
