// Copies text into the fixed character arrays of the mixer records: at most the array's size
// less one byte, never ending inside a UTF-8 sequence, and zero-filled to the end.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace quenbrel::platform::pulse {

template <std::size_t N>
void CopyFixedText(std::string_view text, char (&field)[N]) {
  static_assert(N > 0);
  std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  // Where the cut falls on a continuation byte, the whole sequence stays out.
  const auto continuation = [&text](std::size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0U) == 0x80U;
  };
  if (length < text.size()) {
    while (length > 0 && continuation(length)) --length;
  }
  std::memset(field, 0, N);
  if (length > 0) std::memcpy(field, text.data(), length);
}

}  // namespace quenbrel::platform::pulse
