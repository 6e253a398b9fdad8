// Lines for whoever looks after the program (a damaged skin's file and reason, a settings file
// left as it is), apart from the message boxes a user answers.
#pragma once

#include <string_view>

namespace quenbrel::diagnostics {

// Writes line and a line end: to standard error on POSIX; on Windows to the debugger's output
// (OutputDebugStringW), and to standard error as well when the program has one.
void WriteLine(std::string_view line);

// Whether these lines reach the user where the program usually runs: a terminal or the session's
// log on POSIX; not for a Windows program without a console, whose user needs a box instead.
bool SeenByUser();

}  // namespace quenbrel::diagnostics
