#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // the backend's own file: user32 and kernel32 itself
#include "platform/win32/win32_session_end.h"

namespace quenbrel::platform {

bool Win32SessionEnd::Answered(bool ending) {
  if (ended_) return false;
  if (ending) {
    ended_ = true;
    return true;
  }
  const bool wasQueried = queried_;
  queried_ = false;
  return wasQueried;
}

}  // namespace quenbrel::platform
