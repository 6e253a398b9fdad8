/*
 * Holds the process-wide backends that free functions such as PostMessageA look up on each call.
 */
#include "platform/backends.h"

#include "platform/windowing.h"

namespace quenbrel::platform {
namespace {
Backends installed;
}  // namespace

const Backends& Installed() { return installed; }

// previous_ copies the old backends before they are overwritten. Nested scopes must end in reverse
// order, or an outer set is restored too early.
ScopedBackends::ScopedBackends(Backends backends) : previous_(installed) { installed = backends; }

ScopedBackends::~ScopedBackends() { installed = previous_; }

}  // namespace quenbrel::platform

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  quenbrel::platform::Windowing* windowing = quenbrel::platform::Installed().windowing;
  // With no windowing backend the message is dropped and the caller gets FALSE.
  if (windowing == nullptr) return FALSE;
  windowing->Post({window, message, wParam, lParam});
  return TRUE;
}
