// The GUI thread's message queue: messages posted by any thread, timer ticks and the window
// system's translated input, taken out in the order they arrived. Every push calls the wake-up
// that the backend gave, on the pushing thread, so that a GUI thread waiting for the window
// system (a poll, a condition variable) sees it without spinning.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/windowing.h"

namespace quenbrel::platform {

enum class MessageOrigin {
  kPosted,  // Post, from any thread
  kTimer,   // a timer's tick; the timer has no other tick pending while it is queued
  kInput,   // the window system's pointer input
};

struct QueuedMessage {
  Message message;
  MessageOrigin origin = MessageOrigin::kPosted;
};

class MessageQueue {
 public:
  // wake may be empty (a queue that only its own thread fills).
  explicit MessageQueue(std::function<void()> wake = {}) : wake_(std::move(wake)) {}
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Any thread. A pointer move right behind another one to the same window replaces it, as the
  // pointer's latest position is all that a move tells.
  void Push(const Message& message, MessageOrigin origin = MessageOrigin::kPosted);
  std::optional<QueuedMessage> Pop();
  std::size_t Size() const;

  // Takes back ticks that have not been handed out yet, for a timer that was stopped.
  void RemoveTimerTick(HWND window, UINT_PTR id);
  void RemoveTimerTicks(HWND window);

 private:
  const std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::deque<QueuedMessage> queue_;
};

}  // namespace quenbrel::platform
