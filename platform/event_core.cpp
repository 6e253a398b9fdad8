/*
 * Runs timer ticks through the same queue as other messages and keeps schedule and queue in step:
 * stopping a timer clears it from both, and taking a message queues the due ticks before popping
 * the oldest entry.
 */
#include "platform/event_core.h"

namespace quenbrel::platform {

void EventCore::SetTimer(HWND window, UINT_PTR id, UINT intervalMs, Clock::time_point now) {
  timers_.Set(window, id, intervalMs, now);
}

void EventCore::KillTimer(HWND window, UINT_PTR id) {
  timers_.Kill(window, id);
  queue_.RemoveTimerTick(window, id);
}

void EventCore::ForgetWindow(HWND window) {
  timers_.KillAll(window);
  queue_.RemoveTimerTicks(window);
}

void EventCore::QueueDueTicks(Clock::time_point now) {
  for (const TimerSchedule::Tick& tick : timers_.TakeDue(now))
    queue_.Push({tick.window, WM_TIMER, tick.id, 0}, MessageOrigin::kTimer);
}

std::optional<Message> EventCore::Take(Clock::time_point now) {
  QueueDueTicks(now);
  std::optional<QueuedMessage> queued = queue_.Pop();
  if (!queued) return std::nullopt;
  // Decided by origin, not by WM_TIMER, so a posted WM_TIMER leaves the schedule alone.
  if (queued->origin == MessageOrigin::kTimer)
    timers_.TickTaken(queued->message.window, queued->message.wParam, now);
  return queued->message;
}

}  // namespace quenbrel::platform
