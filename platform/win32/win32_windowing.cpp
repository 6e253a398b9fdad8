#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // this file is the one that calls user32 itself
#include "platform/win32/win32_windowing.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/multimedia.h"
#include "platform/visible_part.h"
#include "platform/win32/win32_docking.h"
#include "platform/win32/win32_message_box.h"
#include "platform/win32/win32_session_end.h"
#include "platform/win32/win32_tooltip.h"

namespace quenbrel::platform {
namespace {

// The icon resource of the executable (resources/quenbrel.rc).
constexpr WORD kProgramIcon = 1;

constexpr UINT kMouseFirst = 0x0200;  // WM_MOUSEMOVE
constexpr UINT kMouseLast = 0x020E;   // WM_MOUSEHWHEEL
constexpr UINT kFirstDeviceNotification = MM_WOM_OPEN;
constexpr UINT kLastDeviceNotification = MM_MIXM_CONTROL_CHANGE;

bool IsPointerInput(UINT message) { return message >= kMouseFirst && message <= kMouseLast; }

// The queued messages that the framework's window procedures act on; the rest get the system's
// default processing.
bool IsForTheProgram(UINT message) {
  switch (message) {
    case WM_NULL:  // a wake-up
    case WM_TIMER:
    case WM_CLOSE:
    case WM_MOVE:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
    case WM_CAPTURECHANGED:  // as reported by Handle: the capture taken away
    case WM_CANCELMODE:
    case WM_MOUSELEAVE:  // tracked while a tip is shown
      return true;
    default:
      break;
  }
  if (IsPointerInput(message)) return true;
  if (message >= kFirstDeviceNotification && message <= kLastDeviceNotification) return true;
  return message >= WM_USER && message < 0xC000;  // private and application messages
}

class Win32Windowing : public Windowing {
 public:
  Win32Windowing() : instance_(GetModuleHandleA(nullptr)), guiThread_(GetCurrentThreadId()) {}

  ~Win32Windowing() override {
    boxes_.clear();  // each open box is closed and its thread joined while its owner exists
    for (auto& [handle, record] : windows_) {
      SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
      DestroyWindow(handle);
    }
  }

  HWND Create(const WindowSpec& request) override {
    RegisterClassOnce(request.className);
    DWORD style = WS_POPUP;
    DWORD extendedStyle = 0;
    Rect bounds = request.bounds;
    HWND owner = nullptr;
    switch (request.kind) {
      case WindowKind::kApplication:
        // With no size it shows nowhere but carries the taskbar entry, once it is shown.
        style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        bounds = {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0};
        break;
      case WindowKind::kUtility:
        extendedStyle = WS_EX_TOOLWINDOW;
        bounds = {};
        break;
      case WindowKind::kTopLevel:
        owner = application_;  // owned windows have no taskbar entry of their own
        style |= WS_CLIPCHILDREN;
        break;
    }
    ownChange_ = true;
    HWND handle = CreateWindowExA(extendedStyle, request.className.c_str(), request.title.c_str(),
                                  style, bounds.left, bounds.top, bounds.width, bounds.height,
                                  owner, nullptr, instance_, this);
    ownChange_ = false;
    if (handle == nullptr) return nullptr;
    windows_[handle] = {request.kind, bounds, {}};
    // The application window stays hidden until a form or a box is shown, so that a form that
    // docks itself when shown never flashes a taskbar button.
    if (request.kind == WindowKind::kApplication) {
      application_ = handle;
      // The taskbar and Alt+Tab ask the window for its icon before its class.
      SendMessageA(handle, WM_SETICON, ICON_BIG, GetClassLongPtrA(handle, GCLP_HICON));
      SendMessageA(handle, WM_SETICON, ICON_SMALL, GetClassLongPtrA(handle, GCLP_HICONSM));
    }
    return handle;
  }

  void Destroy(HWND window) override {
    auto found = windows_.find(window);
    if (found == windows_.end()) return;
    if (window == application_) application_ = nullptr;
    windows_.erase(found);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }

  void SetBounds(HWND window, Rect bounds) override {
    auto found = windows_.find(window);
    if (found == windows_.end()) return;
    found->second.bounds = bounds;
    ownChange_ = true;
    SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ownChange_ = false;
  }

  void Show(HWND window, bool visible) override {
    ownChange_ = true;
    if (window == application_) {
      applicationHidden_ = !visible;
      ShowWindow(window, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
    } else {
      if (visible) ShowTaskbarEntry();
      ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
    }
    ownChange_ = false;
  }

  void SetTitle(HWND window, std::string_view title) override {
    if (windows_.count(window) != 0) SetWindowTextA(window, std::string(title).c_str());
  }

  HWND Find(std::string_view className, std::string_view title) override {
    return FindWindowA(std::string(className).c_str(), std::string(title).c_str());
  }

  bool SetParent(HWND child, HWND parent) override {
    ownChange_ = true;
    const bool docked = DockWindow(child, parent, application_);
    ownChange_ = false;
    return docked;
  }

  Size ClientSize(HWND window) override {
    RECT client{};
    if (!GetClientRect(window, &client)) return {};
    return {client.right - client.left, client.bottom - client.top};
  }

  Point ClientOrigin(HWND window) override {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return {origin.x, origin.y};
  }

  void Present(HWND window, const Framebuffer& face) override {
    auto found = windows_.find(window);
    if (found == windows_.end()) return;
    found->second.face = face;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);  // paints now when the window is visible
  }

  Rect VisibleRect(HWND window) override {
    RECT client{};
    POINT origin{0, 0};
    if (windows_.count(window) == 0 || !GetClientRect(window, &client) ||
        !ClientToScreen(window, &origin))
      return {};
    std::optional<Rect> parentClient;
    if (HWND parent = GetAncestor(window, GA_PARENT);
        parent != nullptr && parent != GetDesktopWindow()) {
      RECT area{};
      POINT parentOrigin{0, 0};
      if (GetClientRect(parent, &area) && ClientToScreen(parent, &parentOrigin))
        parentClient = Rect{parentOrigin.x, parentOrigin.y, area.right - area.left,
                            area.bottom - area.top};
    }
    // Every monitor's part of the desktop.
    const Rect screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return VisiblePartOf(
        {origin.x, origin.y, client.right - client.left, client.bottom - client.top}, parentClient,
        screen);
  }

  Point CursorPos() override {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    return {cursor.x, cursor.y};
  }
  void SetCapture(HWND window) override { ::SetCapture(window); }
  void ReleaseCapture() override {
    releasingCapture_ = true;
    ::ReleaseCapture();
    releasingCapture_ = false;
  }

  Size ScreenSize() override {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }

  std::uint32_t SystemColor(int index) override { return GetSysColor(index) & 0xFFFFFFu; }

  int OpenMessageBox(std::string_view text, std::string_view caption,
                     MessageBoxIcon icon) override {
    const int id = nextBox_++;
    ShowTaskbarEntry();  // a box of a free-standing program comes with its taskbar entry
    boxes_[id] = std::make_unique<Win32MessageBox>(std::string(text), std::string(caption), icon,
                                                   application_, guiThread_);
    return id;
  }

  bool MessageBoxOpen(int box) override {
    auto found = boxes_.find(box);
    if (found == boxes_.end()) return false;
    if (found->second->Open()) return true;
    boxes_.erase(found);
    return false;
  }

  void SetTimer(HWND window, UINT_PTR id, UINT intervalMs) override {
    ::SetTimer(window, id, intervalMs, nullptr);
  }
  void KillTimer(HWND window, UINT_PTR id) override { ::KillTimer(window, id); }

  void SetSentMessageHandler(SentMessageHandler handler) override { sent_ = std::move(handler); }

  void Post(const Message& message) override {
    if (message.window == nullptr) {
      PostThreadMessageA(guiThread_, message.message, message.wParam, message.lParam);
    } else {
      PostMessageA(message.window, message.message, message.wParam, message.lParam);
    }
  }

  EndRequest EndRequested() override {
    return session_.Requested() ? EndRequest::kSessionEnd : EndRequest::kNone;
  }

  Message Next() override {
    for (;;) {
      MSG msg{};
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got == 0 || got == -1) return {nullptr, WM_QUIT, 0, 0};
      if (Message taken; Take(msg, taken)) return taken;
    }
  }

  void ShowTip(HWND owner, std::string_view text, Rect beside) override {
    tooltip_.Show(owner, text, beside);
  }
  void HideTip() override { tooltip_.Hide(); }

  bool Peek(Message& message) override {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        message = {nullptr, WM_QUIT, msg.wParam, msg.lParam};
        return true;
      }
      if (Take(msg, message)) return true;
    }
    return false;
  }

 private:
  struct WindowRecord {
    WindowKind kind = WindowKind::kTopLevel;
    Rect bounds;
    Framebuffer face;
  };

  // Whether a queued message goes to the framework; otherwise it gets the system's processing.
  // Only the messages of our own windows and of the thread itself are the framework's: other
  // windows of the thread (made by the system or a library) have procedures of their own.
  bool Take(const MSG& msg, Message& taken) {
    const bool ours = msg.hwnd == nullptr || windows_.count(msg.hwnd) != 0;
    if (ours && IsForTheProgram(msg.message)) {
      // A box is modal: pointer input waits until it is answered, and is then dropped.
      if (IsPointerInput(msg.message) && AnyMessageBoxOpen()) return false;
      taken = {msg.hwnd, msg.message, msg.wParam, msg.lParam};
      return true;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return false;
  }

  // Shows the application window with the first form or box, unless the program hid it.
  void ShowTaskbarEntry() {
    if (application_ == nullptr || applicationHidden_ || IsWindowVisible(application_)) return;
    ShowWindow(application_, SW_SHOWNOACTIVATE);
  }

  bool AnyMessageBoxOpen() {
    for (auto& [id, box] : boxes_) {
      if (box->Open()) return true;
    }
    return false;
  }

  void RegisterClassOnce(const std::string& className) {
    if (!registered_.insert(className).second) return;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32Windowing::WindowProcedure;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // The program's icon (for the taskbar entry and Alt+Tab), where the executable has one.
    windowClass.hIcon = static_cast<HICON>(
        LoadImageA(instance_, MAKEINTRESOURCEA(kProgramIcon), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(kProgramIcon),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.lpszClassName = className.c_str();
    RegisterClassExA(&windowClass);
  }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Windowing*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr) {
      if (std::optional<LRESULT> answer = self->Handle(window, message, wParam, lParam))
        return *answer;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  // The messages the system sends to our windows; nullopt leaves one to default processing.
  std::optional<LRESULT> Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto found = windows_.find(window);
    if (found == windows_.end()) return std::nullopt;  // still being created
    WindowRecord& record = found->second;
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // the face covers the whole window
      case WM_PAINT:
        Paint(window, record.face);
        // The system paints what came into view, which may be a part the form left out while it
        // could not be seen.
        if (record.kind == WindowKind::kTopLevel) PostMessageA(window, kVisiblePartChanged, 0, 0);
        return 0;
      case WM_PRINT:
      case WM_PRINTCLIENT:
        // A copy of the face into another device context (PrintWindow, the test driver).
        DrawFace(reinterpret_cast<HDC>(wParam), record.face);
        return 0;
      case WM_MOVE:
        if (record.kind == WindowKind::kTopLevel) Moved(window, record);
        return 0;
      case WM_CLOSE:
        // Sent by the system (Alt+F4, the task list): queued for the framework like a posted one.
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
      case WM_CAPTURECHANGED:
        // Taken away without our release (Alt+Tab, the Windows key, a prompt in the middle of a
        // drag): reported to the framework, which ends the hold; lParam names the new holder.
        if (!releasingCapture_ && windows_.count(reinterpret_cast<HWND>(lParam)) == 0)
          PostMessageA(window, WM_CAPTURECHANGED, 0, lParam);
        return 0;
      case WM_CANCELMODE:
        PostMessageA(window, WM_CANCELMODE, 0, 0);
        return std::nullopt;  // the default processing gives up the capture
      case WM_MOUSEACTIVATE:
        // Docked, the slider is part of the host's surface: a press leaves activation and focus
        // where they were.
        if (IsDocked(window)) return MA_NOACTIVATE;
        return std::nullopt;
      case WM_QUERYENDSESSION:
        // The program's windows hear the query at once (the audio component frees itself); the
        // program never refuses the end of the session.
        session_.Queried();
        if (sent_) sent_({window, message, wParam, lParam});
        return TRUE;
      case WM_ENDSESSION:
        if (session_.Answered(wParam != FALSE)) TellForms(WM_ENDSESSION, wParam, lParam);
        if (wParam != FALSE) PostThreadMessageA(guiThread_, WM_NULL, 0, 0);  // wakes the loop
        return 0;
      case WM_DEVICECHANGE:
        // Sent to every top-level window when a device comes or goes: the mixer side hears it
        // at once and opens the preferred device's mixer again.
        if (sent_) sent_({window, message, wParam, lParam});
        return TRUE;
      case WM_DESTROY:
        // Our own Destroy forgets a window before it goes: this one was taken down by someone
        // else (the host's window, with its children). Its form is told as for a close request.
        if (record.kind == WindowKind::kTopLevel) FormWindowDestroyed(window);
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // Hands a message to every form at once, as their window procedures would hear it; a form
  // that goes meanwhile is skipped.
  void TellForms(UINT message, WPARAM wParam, LPARAM lParam) {
    std::vector<HWND> forms;
    for (const auto& [handle, record] : windows_) {
      if (record.kind == WindowKind::kTopLevel) forms.push_back(handle);
    }
    for (HWND form : forms) {
      if (sent_ && windows_.count(form) != 0) sent_({form, message, wParam, lParam});
    }
  }

  void FormWindowDestroyed(HWND window) {
    windows_.erase(window);
    if (GetCapture() == window) ::ReleaseCapture();
    if (sent_) sent_({window, WM_CLOSE, 0, 0});
  }

  // A move that our own calls did not make is posted to the form, in its parent's coordinates.
  void Moved(HWND window, WindowRecord& record) {
    RECT place{};
    GetWindowRect(window, &place);
    POINT topLeft{place.left, place.top};
    // A docked window's place is in its parent's client area.
    if (HWND parent = GetAncestor(window, GA_PARENT);
        parent != nullptr && parent != GetDesktopWindow())
      ScreenToClient(parent, &topLeft);
    const bool moved = topLeft.x != record.bounds.left || topLeft.y != record.bounds.top;
    record.bounds.left = topLeft.x;
    record.bounds.top = topLeft.y;
    if (moved && !ownChange_)
      PostMessageA(window, WM_MOVE, 0, MakePointLParam(topLeft.x, topLeft.y));
  }

  static void Paint(HWND window, const Framebuffer& face) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc != nullptr) DrawFace(dc, face);
    EndPaint(window, &paint);
  }

  static void DrawFace(HDC dc, const Framebuffer& face) {
    if (dc == nullptr || face.width <= 0 || face.height <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = face.width;
    info.bmiHeader.biHeight = -face.height;  // rows from the top, as the face holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB is blue, green, red, unused in memory
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(face.width), static_cast<DWORD>(face.height), 0,
                      0, 0, static_cast<UINT>(face.height), face.pixels.data(), &info,
                      DIB_RGB_COLORS);
  }

  HINSTANCE instance_;
  DWORD guiThread_;
  Win32Tooltip tooltip_{instance_};
  HWND application_ = nullptr;
  bool ownChange_ = false;
  bool releasingCapture_ = false;  // a capture change that our own ReleaseCapture makes
  bool applicationHidden_ = false;
  Win32SessionEnd session_;
  std::set<std::string> registered_;
  std::unordered_map<HWND, WindowRecord> windows_;
  std::map<int, std::unique_ptr<Win32MessageBox>> boxes_;
  int nextBox_ = 1;
  SentMessageHandler sent_;
};

}  // namespace

std::unique_ptr<Windowing> CreateWin32Windowing() { return std::make_unique<Win32Windowing>(); }

}  // namespace quenbrel::platform
