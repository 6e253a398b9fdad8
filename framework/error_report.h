// The text of the application's default error report, shown in a message box when an error
// escapes one of a form's event handlers.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace quenbrel {

// The message, with a full stop added when its last character sorts after "." (characters are
// compared as unsigned bytes, so a message ending in a letter, a digit, "/" or any byte of a
// multi-byte character gets one; one ending in ".", "!", ")" or a blank does not). An empty
// message stays empty.
std::string ErrorReportText(std::string_view message);
std::string ErrorReportText(const std::exception& error);

}  // namespace quenbrel
