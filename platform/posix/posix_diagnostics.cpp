// The diagnostic lines of platform/diagnostics.h on POSIX: standard error, which a terminal or
// the session's log keeps.
#include <cstdio>
#include <string>

#include "platform/diagnostics.h"

namespace quenbrel::diagnostics {

void WriteLine(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool SeenByUser() { return true; }

}  // namespace quenbrel::diagnostics
