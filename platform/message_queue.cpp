/*
 * Keeps messages in arrival order under one mutex. Push appends, or overwrites a pointer move at
 * the back, and then calls the wake-up; Pop hands out the oldest entry. The removals match on
 * origin, so a posted WM_TIMER with the same window and id stays queued.
 */
#include "platform/message_queue.h"

#include <algorithm>

namespace quenbrel::platform {

void MessageQueue::Push(const Message& message, MessageOrigin origin) {
  {
    std::lock_guard lock(mutex_);
    // Only the last entry is compared, so a move, a button press and another move stay three
    // entries in order.
    const bool replacesMove = origin == MessageOrigin::kInput && message.message == WM_MOUSEMOVE &&
                              !queue_.empty() && queue_.back().origin == MessageOrigin::kInput &&
                              queue_.back().message.message == WM_MOUSEMOVE &&
                              queue_.back().message.window == message.window;
    if (replacesMove) {
      queue_.back().message = message;
    } else {
      queue_.push_back({message, origin});
    }
  }
  // Called after the lock is released, so the callback can use this queue without deadlock.
  if (wake_) wake_();
}

std::optional<QueuedMessage> MessageQueue::Pop() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  QueuedMessage front = queue_.front();
  queue_.pop_front();
  return front;
}

std::size_t MessageQueue::Size() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void MessageQueue::RemoveTimerTick(HWND window, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  std::erase_if(queue_, [&](const QueuedMessage& queued) {
    return queued.origin == MessageOrigin::kTimer && queued.message.window == window &&
           queued.message.wParam == id;
  });
}

void MessageQueue::RemoveTimerTicks(HWND window) {
  std::lock_guard lock(mutex_);
  std::erase_if(queue_, [&](const QueuedMessage& queued) {
    return queued.origin == MessageOrigin::kTimer && queued.message.window == window;
  });
}

}  // namespace quenbrel::platform
