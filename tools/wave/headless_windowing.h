// A window system without a display, for programs that only need hidden utility windows, a
// message queue that any thread may post to, and timers: the sound server's thread posts the
// wave devices' notifications here, and the GUI thread waits for them without spinning.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/windowing.h"

namespace quenbrel::tools {

class HeadlessWindowing : public platform::Windowing {
 public:
  HWND Create(const platform::WindowSpec& request) override;
  void Destroy(HWND window) override;
  void SetBounds(HWND, Rect) override {}
  void Show(HWND, bool) override {}
  HWND Find(std::string_view, std::string_view) override { return nullptr; }
  bool SetParent(HWND, HWND) override { return false; }
  Point ClientOrigin(HWND) override { return {}; }
  void Present(HWND, const Framebuffer&) override {}
  Point CursorPos() override { return {}; }
  void SetCapture(HWND) override {}
  void ReleaseCapture() override {}
  Size ScreenSize() override { return {0, 0}; }
  int OpenMessageBox(std::string_view, std::string_view, platform::MessageBoxIcon) override;
  bool MessageBoxOpen(int) override { return false; }
  void SetTimer(HWND window, UINT_PTR id, UINT intervalMs) override;
  void KillTimer(HWND window, UINT_PTR id) override;
  void Post(const platform::Message& message) override;
  platform::Message Next() override;
  bool Peek(platform::Message& message) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    std::chrono::milliseconds interval;
    Clock::time_point due;
  };
  // With the lock held: moves every due timer's tick into the queue (one per timer).
  void QueueDueTimers(Clock::time_point now);

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<platform::Message> queue_;
  std::map<std::pair<HWND, UINT_PTR>, Timer> timers_;
  std::uintptr_t nextHandle_ = 1;
};

}  // namespace quenbrel::tools
