// A wait that the window system's thread shares with another part of the platform: the window
// system hands it its own descriptors and its own deadline, and the wait watches them together
// with descriptors and timers of its own, running its own work on that thread as it becomes
// ready. So a sound server's connection can live on the thread that draws, without a thread or
// a lock of its own between the server's answer and the window.
#pragma once

#include <span>

namespace quenbrel::platform {

// One descriptor to watch, in the shape of poll's record (events and revents take poll's bits).
struct WaitDescriptor {
  int fd = -1;
  short events = 0;
  short revents = 0;
};

class SharedWait {
 public:
  virtual ~SharedWait() = default;
  // On the window system's thread. Waits at most timeoutMs (-1: without a limit) until one of
  // `watched` is ready, filling their revents, or until work of its own was done (then it may
  // return with none of them ready). The number of `watched` ready; -1 when the wait was
  // interrupted by a signal.
  virtual int Wait(std::span<WaitDescriptor> watched, int timeoutMs) = 0;
};

}  // namespace quenbrel::platform
