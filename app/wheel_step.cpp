#include "app/wheel_step.h"

#include <algorithm>
#include <cmath>

namespace quenbrel {
namespace {

constexpr long double kFullRange = 65535.0L;
constexpr long double kNotchesForFullRange = 20.0L;
constexpr long double kWheelDelta = 120.0L;

}  // namespace

std::uint16_t VolumeAfterWheel(std::uint16_t volume, std::int32_t wheelDelta) {
  const long double step = wheelDelta * kFullRange / (kNotchesForFullRange * kWheelDelta);
  // nearbyint rounds to nearest, ties to even, in the default rounding mode.
  const long double moved = std::nearbyint(static_cast<long double>(volume) + step);
  return static_cast<std::uint16_t>(std::clamp(moved, 0.0L, kFullRange));
}

}  // namespace quenbrel
