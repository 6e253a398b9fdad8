#include "framework/colors.h"

#include "platform/win_types.h"

namespace quenbrel {

namespace {

// The button face of the default light desktop themes.
constexpr TColor kPortableBtnFace = 0xF0F0F0;

TColor SystemColor(std::int32_t index) {
#ifdef _WIN32
  const DWORD bgr = GetSysColor(index);  // already 0x00BBGGRR
  return static_cast<TColor>(bgr & 0xFFFFFFu);
#else
  return index == kColorBtnFace ? kPortableBtnFace : clBlack;
#endif
}

}  // namespace

TColor ColorToRGB(TColor color) {
  const auto bits = static_cast<std::uint32_t>(color);
  if (IsSystemColor(color)) return SystemColor(static_cast<std::int32_t>(bits & 0xFFu));
  return static_cast<TColor>(bits & 0xFFFFFFu);
}

std::uint32_t ColorToPixel(TColor color) {
  const auto bgr = static_cast<std::uint32_t>(ColorToRGB(color));
  const std::uint32_t red = bgr & 0xFFu;
  const std::uint32_t green = (bgr >> 8) & 0xFFu;
  const std::uint32_t blue = (bgr >> 16) & 0xFFu;
  return (red << 16) | (green << 8) | blue;
}

}  // namespace quenbrel
