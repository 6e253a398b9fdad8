// Screen anchoring: converts between the window's stored position offsets and its bounds.
//
// alignf says from which screen edges, or from the centre, the offsets are measured, and whether
// the window spans the whole screen width (16) or height (32). The same conversion serves both
// ways: mirroring against an edge is its own inverse and centring ignores its input, so placing
// the window from the offsets and converting its place back gives the offsets again.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/control.h"
#include "platform/geometry.h"

namespace quenbrel {

// Converts (x, y) for a window of w by h on a screen of the given size under alignf code, giving
// the window's bounds:
// - code >= 32: full height (top 0, height the screen's), code -= 32; then code >= 16: full
//   width (left 0, width the screen's), code -= 16.
// - the remaining code in 0..15 selects per direction: bit 4 (horizontal) or 8 (vertical) turns
//   the rule on, bit 1 (horizontal) or 2 (vertical) makes it centred rather than mirrored:
//   mirrored x = screen width - W - x, centred x = (screen width - W) / 2 rounded half to even,
//   where W is the screen width under the full-width flag and w otherwise (the same for y).
//   Under a full-width or full-height flag the rule's result is replaced by 0. Codes below 0 or
//   of 64 and more leave x and y as they are.
// Differences are computed in 64 bits and wrapped to signed 32 bits (two's complement), so that
// even offsets near the ends of the 32-bit range give no overflow and mirroring stays its own
// inverse: x = INT32_MIN mirrored on a screen 1024 wide for a window 100 wide gives
// 924 - INT32_MIN wrapped, that is INT32_MIN + 924, and mirroring that gives INT32_MIN again.
Rect ComputeAnchoredBounds(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           Size screen, std::int32_t code);

// The place of a window at `place` moved the least distance that brings `track` (in the
// window's client coordinates) wholly into `area`; along an axis where the track is longer than
// the area, its start comes to the area's start. The place as it is when the track already lies
// wholly in the area, whatever else of the window lies outside it.
Rect PlaceReachingTrack(Rect place, Rect track, Rect area);

// Puts the window at the anchored place of the stored offsets, as each placing tick does: the
// results are applied as width, height, left, top. With a track (in the window's client
// coordinates) and an area of some size (in the coordinates of the window's parent: the screen,
// or the host's client area), a place that would leave the track not wholly in the area is moved
// by PlaceReachingTrack first. Returns whether it was so moved.
bool PlaceAnchored(Point offsets, std::int32_t alignf, TControl& window, Size screen,
                   std::optional<Rect> track = std::nullopt, Rect area = {});

// The offsets a window placed at window stands for: its left and top converted by
// ComputeAnchoredBounds at its size (screen size, alignf). An axis that alignf centres or makes
// full keeps nothing of the place: its offset is the centred (or 0) place itself.
Point OffsetsForWindowPlace(std::int32_t alignf, Rect window, Size screen);

}  // namespace quenbrel
