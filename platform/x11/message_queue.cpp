/*
 * Pairs a mutex-guarded deque of messages with a non-blocking eventfd that a poll can watch. Push
 * changes the deque first and signals the eventfd after, so a thread woken by it finds the message
 * already queued. Pop takes from the front and leaves the eventfd alone, which is why the consumer
 * calls ClearWake before it drains the queue: clearing afterwards could swallow the wake-up of a
 * message pushed in between.
 */
#include "platform/x11/message_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quenbrel::platform {

std::unique_ptr<MessageQueue> MessageQueue::Create(std::string* error) {
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) {
    if (error != nullptr)
      *error = std::string("cannot create the message queue's eventfd: ") + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<MessageQueue>(new MessageQueue(fd));
}

MessageQueue::~MessageQueue() { close(wakeFd_); }

void MessageQueue::Push(const Message& message, MessageOrigin origin) {
  {
    std::lock_guard lock(mutex_);
    // Only the last entry is compared, so move, button, move stays three entries and the button
    // keeps its place.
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
  // Done after the lock is released, so the woken thread does not run into a mutex still held
  // here.
  Wake();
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
  // The eventfd stays signalled after this, so a wake-up may find the queue empty; Pop then gives
  // nullopt.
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

void MessageQueue::Wake() {
  const std::uint64_t one = 1;
  // The counter cannot overflow in practice; a full counter still leaves the fd readable.
  [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
}

void MessageQueue::ClearWake() {
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t got = read(wakeFd_, &count, sizeof count);  // EAGAIN when already clear
}

}  // namespace quenbrel::platform
