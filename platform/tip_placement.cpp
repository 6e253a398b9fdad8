/*
 * Chooses the tip's row and column independently of each other.
 */
#include "platform/tip_placement.h"

#include <algorithm>
#include <cstdint>

namespace quenbrel::platform {

Point PlaceTip(Size tip, Rect beside, Rect screen) {
  // In 64 bits: rectangles near the ends of the 32-bit range do not overflow.
  const std::int64_t screenRight = std::int64_t{screen.left} + screen.width;
  const std::int64_t screenBottom = std::int64_t{screen.top} + screen.height;
  const std::int64_t below = std::int64_t{beside.top} + beside.height + kTipGap;
  const std::int64_t above = std::int64_t{beside.top} - kTipGap - tip.height;
  // Below wins when neither fits. Screen 0 to 100, beside 80 to 90, tip 20 high: 112 passes 100,
  // so 58.
  const std::int64_t top = below + tip.height <= screenBottom || above < screen.top ? below : above;
  // The left edge is applied last, so it wins for a tip wider than the screen.
  const std::int64_t left =
      std::max<std::int64_t>(std::min<std::int64_t>(beside.left, screenRight - tip.width),
                             screen.left);
  return {WrapTo32(left), WrapTo32(top)};
}

}  // namespace quenbrel::platform
