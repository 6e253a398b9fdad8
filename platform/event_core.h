// The message queue and the timers of a window system that has no queue of its own: x11, the
// simulated desktop (on its virtual clock) and the null backend all keep their messages here, so
// that every one of them keeps the same timer rules. Only the waiting is the backend's: a poll
// over the display connection, the simulated user's next step, a condition variable.
//
// The timer rules are TimerSchedule's (platform/timer_schedule.h). What this adds: a timer's tick
// goes into the same queue as everything else, a stopped timer's queued tick is taken back, and
// the ticks due are queued whenever the backend asks for a message.
#pragma once

#include <functional>
#include <optional>

#include "platform/message_queue.h"
#include "platform/timer_schedule.h"

namespace quenbrel::platform {

class EventCore {
 public:
  using Clock = TimerSchedule::Clock;

  // wake: called on the posting thread after every message that goes in (may be empty).
  explicit EventCore(std::function<void()> wake = {}) : queue_(std::move(wake)) {}

  // Any thread.
  void Post(const Message& message, MessageOrigin origin = MessageOrigin::kPosted) {
    queue_.Push(message, origin);
  }

  // The GUI thread, from here on; `now` is the backend's clock.
  void SetTimer(HWND window, UINT_PTR id, UINT intervalMs, Clock::time_point now);
  // Stops the timer and takes back its tick if one is queued.
  void KillTimer(HWND window, UINT_PTR id);
  // A window that goes stops its timers, and their queued ticks go with it.
  void ForgetWindow(HWND window);
  bool TimerActive(HWND window, UINT_PTR id) const { return timers_.Active(window, id); }

  // Queues a tick for every timer due at `now` that has none queued.
  void QueueDueTicks(Clock::time_point now);
  // The oldest message, after the ticks due at `now` have been queued; nothing when the queue is
  // empty. A tick taken out lets its timer queue the next one.
  std::optional<Message> Take(Clock::time_point now);
  // When the backend must look again for a tick at the latest; nothing when no timer can become
  // due (none runs, or each has its tick queued).
  std::optional<Clock::time_point> NextDue() const { return timers_.NextDue(); }

 private:
  MessageQueue queue_;
  TimerSchedule timers_;
};

}  // namespace quenbrel::platform
