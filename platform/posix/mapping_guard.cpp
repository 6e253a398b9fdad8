#include "platform/posix/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace quenbrel::files {
namespace {

// Few mappings are read at once (one per skin being decoded); a reader that finds no free slot
// reads its file instead.
constexpr int kSlots = 8;

enum State : int { kFree, kClaimed, kGuarding };

// Only lock-free atomics: the handler reads them, on whatever thread faulted.
struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> lost{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

Slot slots[kSlots];
struct sigaction previous {};

void PassOn(int signal, siginfo_t* info, void* context) {
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
    return;
  }
  // The default action (an ignored fault would only come back at once): on return the faulting
  // access runs again and ends the program as if no handler had been there.
  ::signal(SIGBUS, SIG_DFL);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != kGuarding) continue;
    const std::uintptr_t begin = slot.begin.load(std::memory_order_relaxed);
    const std::uintptr_t end = slot.end.load(std::memory_order_relaxed);
    if (address < begin || address >= end) continue;
    // Zeros over the whole range, in place of the file's pages: the faulting read, run again on
    // return, and every later one find memory.
    void* zeros = ::mmap(reinterpret_cast<void*>(begin), end - begin, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    slot.lost.store(true, std::memory_order_relaxed);
    return;
  }
  PassOn(signal, info, context);
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previous);
}

}  // namespace

MappingGuard::MappingGuard(const void* begin, std::size_t bytes) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandler);
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kClaimed)) continue;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    slots[i].begin.store(start, std::memory_order_relaxed);
    slots[i].end.store(start + bytes, std::memory_order_relaxed);
    slots[i].lost.store(false, std::memory_order_relaxed);
    slots[i].state.store(kGuarding, std::memory_order_release);
    slot_ = i;
    return;
  }
}

void MappingGuard::Release() {
  if (slot_ < 0) return;
  slots[slot_].state.store(kFree, std::memory_order_release);
  slot_ = -1;
}

bool MappingGuard::Lost() const {
  return slot_ >= 0 && slots[slot_].lost.load(std::memory_order_relaxed);
}

}  // namespace quenbrel::files
