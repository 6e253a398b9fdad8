// Text between the program, which keeps UTF-8 everywhere, and the system's wide (UTF-16) calls.
#pragma once

#include <string>
#include <string_view>

namespace quenbrel::platform {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace quenbrel::platform
