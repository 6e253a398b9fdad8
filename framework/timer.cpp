/*
 * Keeps one system timer on a private window in step with the properties. The setters lead to
 * UpdateTimer, which stops and restarts it, and WndProc turns its messages into calls of the
 * handler.
 */
#include "framework/timer.h"

#include <utility>

#include "framework/message_loop.h"

namespace quenbrel {
namespace {
constexpr UINT_PTR kTimerId = 1;
}  // namespace

TTimer::TTimer() {
  window_ = AllocateHWnd([this](UINT message, WPARAM wParam, LPARAM lParam) {
    return WndProc(message, wParam, lParam);
  });
}

TTimer::~TTimer() {
  // Clearing enabled_ first makes UpdateTimer only stop the timer, while its window still exists.
  enabled_ = false;
  UpdateTimer();
  DeallocateHWnd(window_);
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t interval) {
  if (interval == interval_) return;
  interval_ = interval;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  MessageLoop* loop = CurrentMessageLoop();
  if (loop == nullptr || window_ == nullptr) return;
  if (running_) loop->Windowing().KillTimer(window_, kTimerId);
  // An interval of 0 or an empty handler keeps the timer stopped even when enabled.
  running_ = enabled_ && interval_ != 0 && onTimer_;
  if (running_) loop->Windowing().SetTimer(window_, kTimerId, interval_);
}

LRESULT TTimer::WndProc(UINT message, WPARAM wParam, LPARAM) {
  // running_ drops a WM_TIMER that was already queued when the timer was stopped.
  if (message == WM_TIMER && wParam == kTimerId && running_ && onTimer_) {
    // A copy: the handler may replace OnTimer or free the timer's owner.
    TNotifyEvent handler = onTimer_;
    handler(*this);
  }
  return 0;
}

}  // namespace quenbrel
