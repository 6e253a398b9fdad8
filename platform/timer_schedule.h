// The timers of a message loop: when each one is due and whether its tick is still waiting in the
// queue. These are the timer rules of every backend without a system queue (x11, the simulated
// desktop, the null backend; see platform/event_core.h), as Windows keeps them: at least
// kMinimumIntervalMs; the first tick one interval after a set or a reset; at most one tick
// pending; ticks missed while one was pending are dropped, and the next keep the cadence. It keeps
// no clock of its own; the caller passes the time in (the simulated desktop its virtual clock),
// so that the schedule can be checked without waiting.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/win_types.h"

namespace quenbrel::platform {

class TimerSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  struct Tick {
    HWND window = nullptr;
    UINT_PTR id = 0;
  };

  // Shorter intervals are raised to this, as on Windows, so that no timer can keep the loop busy.
  static constexpr UINT kMinimumIntervalMs = 10;

  // Starts the timer, or restarts it with the new interval; its first tick is one interval away.
  // A tick of the old timer that is still queued stays queued.
  void Set(HWND window, UINT_PTR id, UINT intervalMs, Clock::time_point now);
  void Kill(HWND window, UINT_PTR id);
  void KillAll(HWND window);

  // The timers due at `now` that have no tick pending; each of them now has one. Every due timer,
  // pending or not, moves on to its first due time after `now`: missed ticks are dropped, and the
  // ticks keep to the timer's cadence.
  std::vector<Tick> TakeDue(Clock::time_point now);
  // The timer's pending tick has left the queue; its next one may be queued.
  void TickTaken(HWND window, UINT_PTR id, Clock::time_point now);
  // The earliest due time of a timer without a pending tick; nothing when no such timer exists.
  std::optional<Clock::time_point> NextDue() const;

  bool Active(HWND window, UINT_PTR id) const { return timers_.count({window, id}) != 0; }

 private:
  struct Timer {
    Clock::duration interval{};
    Clock::time_point due{};
    bool pending = false;
  };
  static void MovePast(Timer& timer, Clock::time_point now);

  std::map<std::pair<HWND, UINT_PTR>, Timer> timers_;
};

}  // namespace quenbrel::platform
