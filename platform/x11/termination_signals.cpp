/*
 * Turns termination signals into a flag that the message loop collects. The handler raises the
 * flag before it writes to the eventfd, so a thread woken by that write finds the request there.
 * Several signals between two TakeRequest calls count as one request.
 */
#include "platform/x11/termination_signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace quenbrel::platform {
namespace {

// Shared with the signal handler, hence process-wide; lock-free atomics are safe to touch there.
std::atomic<int> wakeFdForSignals{-1};
std::atomic<bool> terminationRequested{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void OnTerminationSignal(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int savedErrno = errno;
  terminationRequested.store(true);
  const int fd = wakeFdForSignals.load();
  if (fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
  }
  errno = savedErrno;
}

}  // namespace

// The descriptor is exchanged before the handlers go in, so their first signal already has
// somewhere to write.
TerminationSignals::TerminationSignals(int wakeFd)
    : previousWakeFd_(wakeFdForSignals.exchange(wakeFd)) {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previousTerm_);
  sigaction(SIGINT, &action, &previousInt_);
  sigaction(SIGHUP, &action, &previousHup_);
}

TerminationSignals::~TerminationSignals() {
  sigaction(SIGTERM, &previousTerm_, nullptr);
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGHUP, &previousHup_, nullptr);
  wakeFdForSignals.store(previousWakeFd_);
}

bool TerminationSignals::TakeRequest() { return terminationRequested.exchange(false); }

}  // namespace quenbrel::platform
