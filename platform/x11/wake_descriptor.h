// An eventfd that wakes the GUI thread's poll: the event core's wake-up for every message that
// goes into the queue, from any thread, and the termination signals' handler's.
#pragma once

#include <memory>
#include <string>

namespace quenbrel::platform {

class WakeDescriptor {
 public:
  // nullptr, with the reason in *error, when the descriptor cannot be made.
  static std::unique_ptr<WakeDescriptor> Create(std::string* error);
  ~WakeDescriptor();
  WakeDescriptor(const WakeDescriptor&) = delete;
  WakeDescriptor& operator=(const WakeDescriptor&) = delete;

  // Any thread. Signal handlers may write an 8-byte count to Fd() as well.
  void Wake();
  // Readable whenever Wake was called since the last Clear.
  int Fd() const { return fd_; }
  // The GUI thread, after its poll has returned and before it looks at the queue again.
  void Clear();

 private:
  explicit WakeDescriptor(int fd) : fd_(fd) {}
  const int fd_;
};

}  // namespace quenbrel::platform
