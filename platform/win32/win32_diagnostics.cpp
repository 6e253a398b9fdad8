// The diagnostic lines of platform/diagnostics.h on Windows: a GUI program has no console, so
// they go to the debugger's output (DebugView, a debugger, Wine's +debugstr channel), and to
// standard error as well when one was handed to the program.
#include "platform/diagnostics.h"
#include "platform/win32/win32_text.h"
#include "platform/win_types.h"

namespace quenbrel::diagnostics {

void WriteLine(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  OutputDebugStringW(platform::WideFromUtf8(text).c_str());
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

bool SeenByUser() { return false; }

}  // namespace quenbrel::diagnostics
