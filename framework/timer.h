// TTimer: calls OnTimer every Interval milliseconds while Enabled, from the message loop. It runs
// on a hidden utility window of its own; changing Interval or Enabled restarts the count.
#pragma once

#include <cstdint>

#include "framework/component.h"
#include "framework/notify_event.h"
#include "platform/win_types.h"

namespace quenbrel {

class TTimer : public TComponent {
 public:
  TTimer();
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t interval);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

 private:
  void UpdateTimer();
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
  TNotifyEvent onTimer_;
  HWND window_ = nullptr;
  bool running_ = false;
};

}  // namespace quenbrel
