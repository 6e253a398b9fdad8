// The GUI thread's message queue: messages posted by any thread, timer ticks and the window
// system's translated input, taken out in the order they arrived. A post wakes the GUI thread's
// poll through an eventfd, so waiting for a message never spins.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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
  // nullptr, with the reason in *error, when the wake-up descriptor cannot be made.
  static std::unique_ptr<MessageQueue> Create(std::string* error);
  ~MessageQueue();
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

  // Readable whenever something was pushed since the last ClearWake. Signal handlers may write
  // an 8-byte count to it as well.
  int WakeFd() const { return wakeFd_; }
  // The GUI thread, after its poll has returned and before it looks at the queue again.
  void ClearWake();

 private:
  explicit MessageQueue(int wakeFd) : wakeFd_(wakeFd) {}
  void Wake();

  const int wakeFd_;
  mutable std::mutex mutex_;
  std::deque<QueuedMessage> queue_;
};

}  // namespace quenbrel::platform
