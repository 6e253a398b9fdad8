// Where a tip goes beside what it tells about: one rule for every backend that draws its own.
#pragma once

#include "platform/geometry.h"

namespace quenbrel::platform {

// The gap between the tip and the rectangle it stands beside.
inline constexpr std::int32_t kTipGap = 2;

// The top left corner for a tip of size `tip` beside `beside` on `screen` (both in screen
// coordinates): just below `beside`, its left edge at beside's left; just above `beside` where
// the screen has no room below; moved left, but not past the screen's left edge, where it would
// pass the right edge.
Point PlaceTip(Size tip, Rect beside, Rect screen);

}  // namespace quenbrel::platform
