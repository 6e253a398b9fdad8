#include "platform/timer_schedule.h"

#include <algorithm>

namespace quenbrel::platform {

void TimerSchedule::Set(HWND window, UINT_PTR id, UINT intervalMs, Clock::time_point now) {
  Timer& timer = timers_[{window, id}];
  timer.interval = std::chrono::milliseconds(std::max(intervalMs, kMinimumIntervalMs));
  timer.due = now + timer.interval;
}

void TimerSchedule::Kill(HWND window, UINT_PTR id) { timers_.erase({window, id}); }

void TimerSchedule::KillAll(HWND window) {
  std::erase_if(timers_, [&](const auto& entry) { return entry.first.first == window; });
}

void TimerSchedule::MovePast(Timer& timer, Clock::time_point now) {
  if (timer.due > now) return;
  // Whole intervals elapsed since the due time, plus the one that ends after now. The interval is
  // at least 10 ms and at most 2^32 ms, so neither the count nor the product can overflow.
  const auto elapsed = (now - timer.due) / timer.interval + 1;
  timer.due += elapsed * timer.interval;
}

std::vector<TimerSchedule::Tick> TimerSchedule::TakeDue(Clock::time_point now) {
  std::vector<Tick> ticks;
  for (auto& [key, timer] : timers_) {
    if (timer.due > now) continue;
    if (!timer.pending) {
      timer.pending = true;
      ticks.push_back({key.first, key.second});
    }
    MovePast(timer, now);
  }
  return ticks;
}

void TimerSchedule::TickTaken(HWND window, UINT_PTR id, Clock::time_point now) {
  auto found = timers_.find({window, id});
  if (found == timers_.end()) return;
  found->second.pending = false;
  MovePast(found->second, now);
}

std::optional<TimerSchedule::Clock::time_point> TimerSchedule::NextDue() const {
  std::optional<Clock::time_point> earliest;
  for (const auto& [key, timer] : timers_) {
    if (timer.pending) continue;
    if (!earliest || timer.due < *earliest) earliest = timer.due;
  }
  return earliest;
}

}  // namespace quenbrel::platform
