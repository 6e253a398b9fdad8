#include "framework/colors.h"

#include "framework/window_system.h"

namespace quenbrel {

namespace {

// The installed window system's colour; without one, the light themes' defaults.
TColor SystemColor(std::int32_t index) {
  platform::Windowing* windowing = WindowSystem();
  const std::uint32_t bgr =
      windowing ? windowing->SystemColor(index) : platform::Windowing::DefaultSystemColor(index);
  return static_cast<TColor>(bgr & 0xFFFFFFu);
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
