// TColor: a colour as the framework's controls and forms hold it, laid out 0x00BBGGRR (red in
// the low byte). A value whose high byte is 0xFF names a system colour by its index instead
// (clBtnFace); ColorToRGB resolves it. The framebuffer's pixels are 0x00RRGGBB; the conversions
// below go between the two layouts.
#pragma once

#include <cstdint>

namespace quenbrel {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clFuchsia = 0xFF00FF;  // red FF, green 00, blue FF

// The system colours, index | 0xFF000000.
inline constexpr std::uint32_t kSystemColorFlag = 0xFF000000u;
inline constexpr std::int32_t kColorBtnFace = 15;  // COLOR_BTNFACE
inline constexpr TColor clBtnFace = static_cast<TColor>(kSystemColorFlag | kColorBtnFace);

constexpr bool IsSystemColor(TColor color) {
  return (static_cast<std::uint32_t>(color) & 0xFF000000u) == kSystemColorFlag;
}

// The plain colour (0x00BBGGRR) that color stands for. A system colour is the system's on Windows;
// elsewhere the button face is F0F0F0 and any other system colour black. The high byte of any
// other value is dropped.
TColor ColorToRGB(TColor color);

// 0x00RRGGBB of color, system colours resolved.
std::uint32_t ColorToPixel(TColor color);

// The TColor of a 0x00RRGGBB pixel.
constexpr TColor PixelToColor(std::uint32_t rgb) {
  const std::uint32_t red = (rgb >> 16) & 0xFFu;
  const std::uint32_t green = (rgb >> 8) & 0xFFu;
  const std::uint32_t blue = rgb & 0xFFu;
  return static_cast<TColor>((blue << 16) | (green << 8) | red);
}

}  // namespace quenbrel
