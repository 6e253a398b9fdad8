/*
 * Provides a message queue and timers without any display. Messages enter the queue through Post,
 * or from timers found due when Next or Peek looks. One mutex guards the queue, the timers and the
 * handle counter, and posted_ wakes a Next that is asleep.
 */
#include "tools/wave/headless_windowing.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace quenbrel::tools {

HWND HeadlessWindowing::Create(const platform::WindowSpec&) {
  std::lock_guard<std::mutex> lock(mutex_);
  return reinterpret_cast<HWND>(nextHandle_++);
}

void HeadlessWindowing::Destroy(HWND window) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end();) {
    // erase returns the following entry, which keeps the loop valid. Messages already queued for
    // the window stay queued.
    it = it->first.first == window ? timers_.erase(it) : std::next(it);
  }
}

int HeadlessWindowing::OpenMessageBox(std::string_view text, std::string_view caption,
                                      platform::MessageBoxIcon) {
  std::fprintf(stderr, "%s: %s\n", std::string(caption).c_str(), std::string(text).c_str());
  return 1;
}

void HeadlessWindowing::SetTimer(HWND window, UINT_PTR id, UINT intervalMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An interval of 0 becomes 1 ms; otherwise the timer would be due again at every look.
  const std::chrono::milliseconds interval(std::max<UINT>(intervalMs, 1));
  timers_[{window, id}] = {interval, Clock::now() + interval};
  // A sleeping Next chose its wake-up time from the old timers, so it must look again.
  posted_.notify_one();
}

void HeadlessWindowing::KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.erase({window, id});
}

void HeadlessWindowing::Post(const platform::Message& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(message);
  }
  posted_.notify_one();
}

void HeadlessWindowing::QueueDueTimers(Clock::time_point now) {
  for (auto& [key, timer] : timers_) {
    // With a 100 ms interval, a timer due at 200 but seen at 350 queues one tick and is next due
    // at 450.
    if (timer.due > now) continue;
    queue_.push_back({key.first, WM_TIMER, key.second, 0});
    // A late tick is not made up for: the next one is an interval from now.
    timer.due = now + timer.interval;
  }
}

platform::Message HeadlessWindowing::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    QueueDueTimers(Clock::now());
    // Tested again after every wake-up, since a wait can end with nothing queued.
    if (!queue_.empty()) break;
    if (timers_.empty()) {
      posted_.wait(lock);
    } else {
      auto next = std::min_element(
          timers_.begin(), timers_.end(),
          [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
      posted_.wait_until(lock, next->second.due);
    }
  }
  platform::Message message = queue_.front();
  queue_.pop_front();
  return message;
}

bool HeadlessWindowing::Peek(platform::Message& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  QueueDueTimers(Clock::now());
  if (queue_.empty()) return false;
  message = queue_.front();
  queue_.pop_front();
  return true;
}

}  // namespace quenbrel::tools
