// A window system without a display, for programs and tests that need only hidden utility
// windows, a message queue that any thread may post to, and timers: a sound server's thread
// posts the wave devices' notifications here, and the GUI thread waits for them without
// spinning. Windows are handles only; a message box has nobody to answer it, so its text goes to
// stderr and it counts as answered at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/event_core.h"
#include "platform/windowing.h"

namespace quenbrel::platform {

class NullWindowing : public Windowing {
 public:
  using Clock = EventCore::Clock;

  NullWindowing();

  HWND Create(const WindowSpec& request) override;
  void Destroy(HWND window) override { events_.ForgetWindow(window); }
  void SetBounds(HWND, Rect) override {}
  void Show(HWND, bool) override {}
  HWND Find(std::string_view, std::string_view) override { return nullptr; }
  bool SetParent(HWND, HWND) override { return false; }
  Point ClientOrigin(HWND) override { return {}; }
  void Present(HWND, const Framebuffer&) override {}
  Rect VisibleRect(HWND) override { return {}; }  // no display: nothing is seen
  Point CursorPos() override { return {}; }
  void SetCapture(HWND) override {}
  void ReleaseCapture() override {}
  Size ScreenSize() override { return {0, 0}; }
  int OpenMessageBox(std::string_view text, std::string_view caption, MessageBoxIcon icon) override;
  bool MessageBoxOpen(int) override { return false; }
  void SetTimer(HWND window, UINT_PTR id, UINT intervalMs) override;
  void KillTimer(HWND window, UINT_PTR id) override { events_.KillTimer(window, id); }
  void Post(const Message& message) override { events_.Post(message); }
  Message Next() override;
  bool Peek(Message& message) override;

  // The next message, waiting for it until `deadline` at most; nothing once that has passed.
  std::optional<Message> NextBefore(std::optional<Clock::time_point> deadline);

 private:
  // Set by every post, cleared before the queue is looked at: a post that comes between the look
  // and the wait ends the wait at once.
  void Wake();

  std::mutex wakeMutex_;
  std::condition_variable woken_;
  bool wakePending_ = false;
  EventCore events_;
  std::atomic<std::uintptr_t> nextHandle_{1};
};

}  // namespace quenbrel::platform
