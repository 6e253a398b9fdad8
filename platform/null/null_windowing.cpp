/*
 * Runs a message loop with no display. Messages and timers live in events_, whose wake-up sets
 * wakePending_ under wakeMutex_ and signals woken_; NextBefore sleeps on that until a push, the
 * next due timer or the deadline. Window handles are counted numbers, and a message box is printed
 * to stderr and answered at once with 1.
 */
#include "platform/null/null_windowing.h"

#include <algorithm>
#include <cstdio>

namespace quenbrel::platform {

NullWindowing::NullWindowing() : events_([this] { Wake(); }) {}

HWND NullWindowing::Create(const WindowSpec&) {
  return reinterpret_cast<HWND>(nextHandle_.fetch_add(1));
}

int NullWindowing::OpenMessageBox(std::string_view text, std::string_view caption, MessageBoxIcon) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  return 1;
}

void NullWindowing::SetTimer(HWND window, UINT_PTR id, UINT intervalMs) {
  events_.SetTimer(window, id, intervalMs, Clock::now());
}

void NullWindowing::Wake() {
  {
    std::lock_guard lock(wakeMutex_);
    wakePending_ = true;
  }
  woken_.notify_all();
}

std::optional<Message> NullWindowing::NextBefore(std::optional<Clock::time_point> deadline) {
  for (;;) {
    {
      std::lock_guard lock(wakeMutex_);
      // Cleared before the queue is read: a message pushed after Take sets it again, so the wait
      // below returns at once instead of sleeping through it.
      wakePending_ = false;
    }
    if (std::optional<Message> message = events_.Take(Clock::now())) return message;
    const Clock::time_point now = Clock::now();
    // Tested after Take, so a deadline already past still yields a waiting message.
    if (deadline && now >= *deadline) return std::nullopt;
    std::optional<Clock::time_point> until = events_.NextDue();
    if (deadline) until = until ? std::min(*until, *deadline) : *deadline;
    std::unique_lock lock(wakeMutex_);
    if (until) {
      woken_.wait_until(lock, *until, [this] { return wakePending_; });
    } else {
      woken_.wait(lock, [this] { return wakePending_; });
    }
  }
}

Message NullWindowing::Next() { return *NextBefore(std::nullopt); }

bool NullWindowing::Peek(Message& message) {
  std::optional<Message> taken = events_.Take(Clock::now());
  if (!taken) return false;
  message = *taken;
  return true;
}

}  // namespace quenbrel::platform
