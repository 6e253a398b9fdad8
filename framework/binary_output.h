// Standard output for tools that write data: on Windows the C run-time would turn each "\n" into
// "\r\n" (text mode); the data must read the same on every platform.
#pragma once

namespace quenbrel {

// Puts stdout into binary mode on Windows; nothing elsewhere. Call before the first output.
void UseBinaryStandardOutput();

}  // namespace quenbrel
