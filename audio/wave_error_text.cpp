#include "audio/wave_error_text.h"

#include <cstring>

namespace quenbrel {

std::string WaveErrorMessage(const std::string& prefix,
                             const std::function<void(char* text, UINT size)>& describe) {
  char scratch[512] = {};
  describe(scratch, 255);
  scratch[sizeof scratch - 1] = '\0';  // a text the call left unterminated stops here
  const std::string text(scratch, strnlen(scratch, 255));
  return text.empty() ? prefix : prefix + " " + text;
}

}  // namespace quenbrel
