// Modal message boxes. The message loop keeps running while a box is open, so timers and
// device notifications go on being handled until the user answers.
#pragma once

#include <string_view>

#include "platform/windowing.h"

namespace quenbrel {

// A box with the text, one OK button and no icon, captioned with the application title.
void ShowMessage(std::string_view text);

// A notice the user should have once (a settings file left as it is): a diagnostic line (the
// program's name, then text), and also the box of ShowMessage where those lines reach nobody.
void ShowNotice(std::string_view text);

// Opens a box and handles messages until it is answered (or the loop is told to end).
void RunMessageBox(std::string_view text, std::string_view caption, platform::MessageBoxIcon icon);

}  // namespace quenbrel
