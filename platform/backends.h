// The backends chosen at start. Like the operating system they stand for, they are reached
// from anywhere through the seam's free functions; a program installs its backends once in
// main(), and each test installs its own simulated ones for its own duration.
#pragma once

namespace quenbrel::platform {

class Windowing;
class Multimedia;

struct Backends {
  Windowing* windowing = nullptr;
  Multimedia* multimedia = nullptr;
};

// The installed backends; members are nullptr where none is installed.
const Backends& Installed();

// Installs backends for its own lifetime and puts the previous ones back when it ends.
class ScopedBackends {
 public:
  explicit ScopedBackends(Backends backends);
  ~ScopedBackends();
  ScopedBackends(const ScopedBackends&) = delete;
  ScopedBackends& operator=(const ScopedBackends&) = delete;

 private:
  Backends previous_;
};

}  // namespace quenbrel::platform
