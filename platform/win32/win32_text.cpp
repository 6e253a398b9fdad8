/*
 * Converts in two passes each way, first asking the system for the length and then filling a
 * string of that size; a failed conversion gives an empty string.
 */
#include "platform/win32/win32_text.h"

#include <algorithm>

#include "platform/win_types.h"

namespace quenbrel::platform {

std::wstring WideFromUtf8(std::string_view text) {
  // The system call treats a length of 0 as an error.
  if (text.empty()) return {};
  // Passing the length leaves out a terminator: run-Ω, 6 bytes, gives size 5.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  if (size > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  // With CP_UTF8 the last two arguments must be null.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

}  // namespace quenbrel::platform
