#include "platform/x11/wake_descriptor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quenbrel::platform {

std::unique_ptr<WakeDescriptor> WakeDescriptor::Create(std::string* error) {
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) {
    if (error != nullptr)
      *error = std::string("cannot create the message queue's eventfd: ") + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<WakeDescriptor>(new WakeDescriptor(fd));
}

WakeDescriptor::~WakeDescriptor() { close(fd_); }

void WakeDescriptor::Wake() {
  const std::uint64_t one = 1;
  // The counter cannot overflow in practice; a full counter still leaves the fd readable.
  [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
}

void WakeDescriptor::Clear() {
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t got = read(fd_, &count, sizeof count);  // EAGAIN when already clear
}

}  // namespace quenbrel::platform
