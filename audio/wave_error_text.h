// The message that SetWaveInError and SetWaveOutError build from a wave error code: the system's
// description is asked into a 512-byte scratch buffer with a limit of 255 characters, terminator
// included; the message is the prefix alone when the description is empty, else the prefix, a
// blank and the description.
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

namespace quenbrel {

// `describe` fills the text it is given (the error-text call); its result is not looked at.
std::string WaveErrorMessage(const std::string& prefix,
                             const std::function<void(char* text, UINT size)>& describe);

}  // namespace quenbrel
