#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // the backend's own file: user32 and kernel32 itself
#include "platform/win32/win32_session_end.h"

#include <cstdio>
#include <string>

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

void ReportUnattendedOnWindows(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  OutputDebugStringA(text.c_str());
  // A program without a console has no stderr unless its starter gave it one.
  HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
  if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace quenbrel::platform
