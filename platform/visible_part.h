// Rectangle arithmetic for the part of a window that can be seen, shared by the backends (which
// tell that part) and the form (which composes only it and remembers what it left out).
#pragma once

#include <optional>

#include "platform/geometry.h"

namespace quenbrel {

// The part both hold; 0 by 0 at the origin when they do not meet.
Rect IntersectionOf(Rect a, Rect b);

// The smallest rectangle holding every pixel of `area` that lies outside `kept`; 0 by 0 when
// kept covers it all.
Rect PartOutside(Rect area, Rect kept);

// The part of a window that can be seen, in the window's own coordinates: its rectangle
// (`window`) clipped to its parent's client area (`parentClient`, when it is docked) and to the
// screen, all three in screen coordinates.
Rect VisiblePartOf(Rect window, std::optional<Rect> parentClient, Rect screen);

}  // namespace quenbrel
