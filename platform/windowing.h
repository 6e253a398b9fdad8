// The windowing seam: what the framework asks of a window system. Backends: sim (in memory, for
// the tests), x11, win32. Everything is called on the GUI thread, except Post, which any thread
// may call (a sound server's thread posts device notifications through it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/framebuffer.h"
#include "platform/geometry.h"
#include "platform/shared_wait.h"
#include "platform/win_types.h"

namespace quenbrel::platform {

struct Message {
  HWND window = nullptr;
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Posted to one of the program's windows when more of it may have come into view (see
// VisibleRect). A private message of the framework's, in the range Windows leaves to programs.
constexpr UINT kVisiblePartChanged = 0xB001;

enum class WindowKind {
  kTopLevel,     // a form's window: hidden until shown, has bounds and a face
  kUtility,      // a hidden, zero-size top-level window that only receives messages
  kApplication,  // the application's own hidden window, which owns the taskbar entry
};

struct WindowSpec {
  WindowKind kind = WindowKind::kTopLevel;
  std::string className;
  std::string title;
  Rect bounds;  // top-level only; in the parent's coordinates (the screen at creation)
};

enum class MessageBoxIcon { kNone, kError };

// Why the window system asked the program to end, as far as it knows.
enum class EndRequest {
  kNone,         // no request yet, or only a user's: a close button, the host's window gone
  kSignal,       // a termination signal (a logout, a service stop): nobody may answer a box
  kSessionEnd,   // the session is ending (the system asked whether it may end): the same
  kDisplayLost,  // the connection to the display ended
};

class Windowing {
 public:
  virtual ~Windowing() = default;

  // Windows. Handles are never 0 and are not reused while the backend lives.
  virtual HWND Create(const WindowSpec& request) = 0;
  virtual void Destroy(HWND window) = 0;
  virtual void SetBounds(HWND window, Rect bounds) = 0;
  // Shows or hides a window. For the application window, hiding removes the taskbar entry
  // (ShowWindow(Application.Handle, SW_HIDE)).
  virtual void Show(HWND window, bool visible) = 0;
  // The first top-level window with this class name and title (title compared without regard to
  // letter case, class name exactly), visible or not; nullptr when there is none.
  virtual HWND Find(std::string_view className, std::string_view title) = 0;
  // Makes child a child window of parent (or, with nullptr, a top-level window again); its bounds
  // are then in the parent's client coordinates. False when the window system refused, which
  // leaves the window where it was; the backend reports why where the system keeps such notes.
  virtual bool SetParent(HWND child, HWND parent) = 0;
  // Screen position of the window's client origin.
  virtual Point ClientOrigin(HWND window) = 0;
  // Size of the window's client area (a foreign window's too, such as the host's); 0 by 0 where
  // the backend cannot tell.
  virtual Size ClientSize(HWND window) {
    (void)window;
    return {};
  }
  // Puts the window's composed face on the screen.
  virtual void Present(HWND window, const Framebuffer& face) = 0;
  // Puts the window's face on the screen where only `changed` (inside the face) differs from the
  // face presented last. A face of another size than the last is taken whole, but only `changed`
  // of it need be put: the rest is out of view (VisibleRect), and an exposure of it shows the face
  // taken. A backend that keeps no face of its own presents the whole face.
  virtual void PresentRect(HWND window, const Framebuffer& face, Rect changed) {
    (void)changed;
    Present(window, face);
  }
  // The part of the window that can be seen, in its client coordinates: its rectangle clipped to
  // its parent's client area (when docked) and to the screen, whether it is shown or not (0 by 0
  // when none of it lies there). It may hold more than is seen, never less. Whenever more of a
  // window may have come into view than its own moves and resizes tell (an exposure, its
  // parent's or the screen's size or place changed), the backend posts it kVisiblePartChanged.
  virtual Rect VisibleRect(HWND window) = 0;

  // Pointer. While captured, every move and button event goes to the capturing window. When the
  // system takes the capture away without a release (another window comes to the front, the
  // grab is broken), the capturing window gets WM_CAPTURECHANGED; not for ReleaseCapture.
  virtual Point CursorPos() = 0;
  virtual void SetCapture(HWND window) = 0;
  virtual void ReleaseCapture() = 0;

  // The primary screen's size in pixels.
  virtual Size ScreenSize() = 0;

  // A system colour by its index (COLOR_BTNFACE...), laid out 0x00BBGGRR. The default gives the
  // button face of the light desktop themes; win32 asks the system.
  virtual std::uint32_t SystemColor(int index) { return DefaultSystemColor(index); }
  static constexpr std::uint32_t DefaultSystemColor(int index) {
    return index == 15 ? 0xF0F0F0u : 0x000000u;  // 15: COLOR_BTNFACE
  }

  // Gives a window its title (the application window's is the text of its taskbar entry).
  virtual void SetTitle(HWND window, std::string_view title) {
    (void)window;
    (void)title;
  }

  // Opens a modal message box with one OK button, centred on the screen. The framework keeps
  // running its message loop until MessageBoxOpen turns false.
  virtual int OpenMessageBox(std::string_view text, std::string_view caption,
                             MessageBoxIcon icon) = 0;
  virtual bool MessageBoxOpen(int box) = 0;

  // Timers post WM_TIMER (wParam = id) to the window every interval; at most one is pending.
  virtual void SetTimer(HWND window, UINT_PTR id, UINT intervalMs) = 0;
  virtual void KillTimer(HWND window, UINT_PTR id) = 0;

  // Messages that the window system delivers synchronously (sends) rather than queues, and that
  // must reach the program's window procedures at once: the end-of-session query on win32. The
  // framework's message loop installs the handler; a backend without such messages ignores it.
  using SentMessageHandler = std::function<LRESULT(const Message&)>;
  virtual void SetSentMessageHandler(SentMessageHandler handler) { (void)handler; }

  // Messages. Post may be called from any thread. Next blocks until a message is there; the
  // backend turns its input (pointer, close requests) into messages: WM_xBUTTONDOWN/UP and
  // WM_MOUSEMOVE with client coordinates in lParam (MakePointLParam), WM_CLOSE for a close
  // request. A move of a top-level window that SetBounds did not make (a window manager's move)
  // is posted as WM_MOVE with the window's new top-left corner in its parent's coordinates in
  // lParam (MakePointLParam). Peek returns false at once when nothing is queued.
  virtual void Post(const Message& message) = 0;
  virtual Message Next() = 0;
  virtual bool Peek(Message& message) = 0;
  // From now on Next waits in `wait`, which also watches the window system's own input; nullptr
  // gives the wait back to the window system. A backend with a wait of its own may ignore it.
  virtual void ShareWait(SharedWait* wait) { (void)wait; }

  // The strongest reason so far to end: kDisplayLost over kSignal or kSessionEnd over kNone. A
  // signal or a lost display also comes as WM_CLOSE to the program's top-level windows; the end
  // of a session comes as WM_ENDSESSION to them (wParam TRUE: it ends; FALSE: it was cancelled,
  // and the request is withdrawn).
  virtual EndRequest EndRequested() { return EndRequest::kNone; }

  // The program's one tip: a line of text in the system's tip style, in a small window of its
  // own that takes no input, placed by PlaceTip (platform/tip_placement.h) beside `beside`
  // (screen coordinates). Showing it again replaces its text and place. While it is shown, the
  // pointer's leaving owner is posted to owner as WM_MOUSELEAVE.
  virtual void ShowTip(HWND owner, std::string_view text, Rect beside) {
    (void)owner, (void)text, (void)beside;
  }
  virtual void HideTip() {}
};

}  // namespace quenbrel::platform
