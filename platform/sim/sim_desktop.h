// A deterministic desktop in memory for the tests: windows with class names, titles, bounds,
// parents and faces; a screen of any size; a pointer with buttons and capture; a virtual clock
// whose timers fire only when the test advances it; message boxes that the test sees and answers.
//
// The program under test runs its own message loop. When that loop finds the queue empty, the
// desktop calls the test's idle hook, which acts as the user (advances the clock, presses a
// button, answers a box); when there is no hook, or the hook has nothing left to do, the desktop
// posts WM_QUIT, so that a program under test can never wait forever.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_core.h"
#include "platform/windowing.h"

namespace quenbrel::platform {

class SimDesktop : public Windowing {
 public:
  struct Window {
    HWND handle = nullptr;
    WindowKind kind = WindowKind::kTopLevel;
    std::string className;
    std::string title;
    Rect bounds;
    bool visible = false;
    bool destroyed = false;
    HWND parent = nullptr;
    bool foreign = false;          // not the program's own, e.g. the host shell's
    bool refusesChildren = false;  // SetParent into it fails (a host of higher privilege)
    Framebuffer face;
    int presentCount = 0;
    Rect lastPresented;  // the part the last presentation put (the whole face for Present)
  };

  struct MessageBoxRecord {
    int id = 0;
    std::string text;
    std::string caption;
    MessageBoxIcon icon = MessageBoxIcon::kNone;
    bool open = true;
    Size screenAtOpen;
  };

  enum class Button { kLeft, kRight, kMiddle };

  explicit SimDesktop(Size screen = {1024, 768});

  // Windowing.
  HWND Create(const WindowSpec& request) override;
  void Destroy(HWND window) override;
  void SetBounds(HWND window, Rect bounds) override;
  void Show(HWND window, bool visible) override;
  HWND Find(std::string_view className, std::string_view title) override;
  bool SetParent(HWND child, HWND parent) override;
  Point ClientOrigin(HWND window) override;
  Size ClientSize(HWND window) override;
  void Present(HWND window, const Framebuffer& face) override;
  void PresentRect(HWND window, const Framebuffer& face, Rect changed) override;
  Rect VisibleRect(HWND window) override;
  Point CursorPos() override { return cursor_; }
  void SetCapture(HWND window) override { capture_ = window; }
  void ReleaseCapture() override { capture_ = nullptr; }
  Size ScreenSize() override { return screen_; }
  void SetTitle(HWND window, std::string_view title) override;
  int OpenMessageBox(std::string_view text, std::string_view caption, MessageBoxIcon icon) override;
  bool MessageBoxOpen(int box) override;
  void SetTimer(HWND window, UINT_PTR id, UINT intervalMs) override;
  void KillTimer(HWND window, UINT_PTR id) override;
  void Post(const Message& message) override;
  Message Next() override;
  bool Peek(Message& message) override;
  EndRequest EndRequested() override { return endRequest_; }
  void ShowTip(HWND owner, std::string_view text, Rect beside) override;
  void HideTip() override;

  // The test's side. A change of the screen's size, a host's SetBounds and docking may bring
  // hidden parts of the program's windows into view: those windows are told
  // (kVisiblePartChanged).
  void SetScreenSize(Size screen);
  // A foreign top-level window, such as the host shell's.
  HWND AddForeignWindow(std::string className, std::string title, Rect bounds);
  const Window* Info(HWND window) const;
  std::vector<const Window*> Windows() const;
  // Whether the application has a taskbar entry: its application window is not hidden and one of
  // its top-level windows is visible and not docked.
  bool TaskbarEntryVisible() const;
  HWND Capture() const { return capture_; }
  // SetParent into this window fails from now on, as into an elevated program's window.
  void RefuseChildren(HWND window);
  // The system takes the capture away without a release (another window comes to the front in
  // the middle of a drag): WM_CAPTURECHANGED to the window that held it. The buttons stay as
  // they are.
  void LoseCapture();

  // Pointer, in screen coordinates. Each posts what the window under the pointer (or the
  // capturing window) would receive.
  void MovePointer(Point screen);
  void PressButton(Button button, Point screen);
  void ReleaseButton(Button button, Point screen);
  // The wheel turned with the pointer at screen: WM_MOUSEWHEEL (or, horizontal, WM_MOUSEHWHEEL)
  // with that delta to the window under the pointer, the position in screen coordinates.
  void TurnWheel(bool horizontal, int delta, Point screen);
  // The window that receives pointer input at this screen point: the capturing window, else the
  // topmost visible window of ours there (docked children above their host).
  HWND WindowAt(Point screen) const;

  // The tip as shown, drawn in a nominal font of kTipCharWidth by kTipHeight pixels a character.
  // Like Windows' leave tracking, the pointer's leaving the owner is told (WM_MOUSELEAVE) once
  // after each ShowTip, and only then.
  struct Tip {
    HWND owner = nullptr;
    std::string text;
    Rect beside;
    Rect bounds;
  };
  static constexpr std::int32_t kTipCharWidth = 6;
  static constexpr std::int32_t kTipHeight = 16;
  const std::optional<Tip>& ShownTip() const { return tip_; }

  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
  // Presses OK on an open box; false if it is not open.
  bool AnswerMessageBox(int id);

  // A close request for a window, as the window manager's close button sends.
  void RequestClose(HWND window) { Post({window, WM_CLOSE, 0, 0}); }
  // A termination signal (SIGTERM), or the end of the display connection: WM_CLOSE to each of
  // the program's top-level windows, and EndRequested tells which it was.
  void SignalTermination();
  void LoseDisplay();
  // The system asks whether the session may end: WM_QUERYENDSESSION to each of the program's
  // hidden utility windows (a docked form is no top-level window and hears nothing), and from
  // then on nobody may answer a box.
  void QueryEndSession();
  // The answer to the query: the session ends (ending) or goes on after all. WM_ENDSESSION
  // (wParam: ending) to each of the program's forms, as the win32 backend hands it on; a
  // cancelled end withdraws the request.
  void EndSession(bool ending);

  // The virtual clock, in milliseconds since the desktop started. Its timers keep the rules of the
  // real window systems' (platform/timer_schedule.h).
  std::uint64_t Now() const { return now_; }
  // Fires the earliest timer due at or before `until` whose tick is not waiting in the queue (the
  // clock moves to its due time) and returns true; when none is due, moves the clock to `until`
  // and returns false.
  bool AdvanceToNextTimer(std::uint64_t until);
  bool TimerActive(HWND window, UINT_PTR id) const;

  // Called by Next when the queue is empty; returns false when the simulated user has nothing
  // more to do (Next then returns WM_QUIT).
  void SetIdleHook(std::function<bool()> hook) { idle_ = std::move(hook); }

 private:
  Window* Get(HWND window);
  const Window* Get(HWND window) const;
  bool TakeMessage(Message& message);
  void PostPointer(UINT message, Point screen, WPARAM keys);
  WPARAM KeyState() const;
  // The pointer goes to screen: a tracked leave of the tip's owner is posted.
  void PointerTo(Point screen);
  // Posts kVisiblePartChanged to each of the program's top-level windows that `which` picks.
  void TellVisiblePartChanged(const std::function<bool(const Window&)>& which);

  Size screen_;
  std::uint64_t nextHandle_ = 1;
  std::map<std::uintptr_t, Window> windows_;
  std::vector<HWND> zOrder_;  // top-level windows, bottom first
  Point cursor_;
  HWND capture_ = nullptr;
  bool buttons_[3] = {false, false, false};
  std::vector<MessageBoxRecord> boxes_;
  std::uint64_t now_ = 0;
  EventCore::Clock::time_point Time() const;
  EventCore events_;
  std::function<bool()> idle_;
  EndRequest endRequest_ = EndRequest::kNone;
  std::optional<Tip> tip_;
  HWND leaveTracked_ = nullptr;
};

}  // namespace quenbrel::platform
