/*
 * Turns stored offsets into window bounds and back, keeping nothing between calls. PlaceAnchored
 * runs the whole path: it takes the window's current size, gets bounds from ComputeAnchoredBounds,
 * may shift them through PlaceReachingTrack, and applies them. OffsetsForWindowPlace feeds a
 * finished place through the same conversion to recover offsets.
 */
#include "app/anchoring.h"

namespace quenbrel {
namespace {

constexpr std::int32_t kFullHeightFlag = 32;
constexpr std::int32_t kFullWidthFlag = 16;

// The offset from the far edge that puts an extent of `size` at `offset` from the near edge.
std::int32_t Mirrored(std::int32_t screenExtent, std::int32_t size, std::int32_t offset) {
  return WrapTo32(std::int64_t{screenExtent} - size - offset);
}

// (screenExtent - size) / 2, an exact half going to the even neighbour.
std::int32_t Centred(std::int32_t screenExtent, std::int32_t size) {
  // A difference of 7 halves to 3, which is odd and becomes 4; 5 halves to 2 and stays; -1 halves
  // to -1 and becomes 0.
  const std::int64_t difference = std::int64_t{screenExtent} - size;
  std::int64_t half = difference >> 1;  // rounded down
  if ((difference & 1) != 0 && (half & 1) != 0) ++half;
  return WrapTo32(half);
}

}  // namespace

Rect ComputeAnchoredBounds(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           Size screen, std::int32_t code) {
  std::int32_t c = code;
  std::int32_t referenceWidth = w;
  std::int32_t referenceHeight = h;
  // Height must be tested first: 48 passes here, leaves 16 and then passes the width test. From 64
  // up at least 16 remains after both, so the edge rules are skipped.
  const bool fullHeight = c >= kFullHeightFlag;
  if (fullHeight) {
    c -= kFullHeightFlag;
    referenceHeight = screen.height;
  }
  const bool fullWidth = c >= kFullWidthFlag;
  if (fullWidth) {
    c -= kFullWidthFlag;
    referenceWidth = screen.width;
  }

  if (c >= 0 && c <= 15) {
    if ((c & 4) != 0) {
      x = (c & 1) != 0 ? Centred(screen.width, referenceWidth)
                       : Mirrored(screen.width, referenceWidth, x);
    }
    if ((c & 8) != 0) {
      y = (c & 2) != 0 ? Centred(screen.height, referenceHeight)
                       : Mirrored(screen.height, referenceHeight, y);
    }
  }

  Rect bounds{x, y, w, h};
  if (fullHeight) {
    bounds.top = 0;
    bounds.height = screen.height;
  }
  if (fullWidth) {
    bounds.left = 0;
    bounds.width = screen.width;
  }
  return bounds;
}

Rect PlaceReachingTrack(Rect place, Rect track, Rect area) {
  // The shift along one axis that brings [start, start + length) into [areaStart, areaEnd).
  const auto shift = [](std::int64_t start, std::int64_t length, std::int64_t areaStart,
                        std::int64_t areaLength) -> std::int64_t {
    // Once this test fails the length fits, so pulling back by the overshoot cannot pass the
    // area's start: 20 long at 90 in an area of 100 moves by -10.
    if (start < areaStart || length > areaLength) return areaStart - start;
    const std::int64_t beyond = start + length - (areaStart + areaLength);
    return beyond > 0 ? -beyond : 0;
  };
  const std::int64_t dx =
      shift(std::int64_t{place.left} + track.left, track.width, area.left, area.width);
  const std::int64_t dy =
      shift(std::int64_t{place.top} + track.top, track.height, area.top, area.height);
  place.left = WrapTo32(place.left + dx);
  place.top = WrapTo32(place.top + dy);
  return place;
}

bool PlaceAnchored(Point offsets, std::int32_t alignf, TControl& window, Size screen,
                   std::optional<Rect> track, Rect area) {
  Rect place =
      ComputeAnchoredBounds(offsets.x, offsets.y, window.Width(), window.Height(), screen, alignf);
  bool moved = false;
  // An area without width or height switches the correction off, so the window goes to its plain
  // anchored place and the result is false.
  if (track && area.width > 0 && area.height > 0) {
    const Rect reaching = PlaceReachingTrack(place, *track, area);
    moved = reaching != place;
    place = reaching;
  }
  window.SetWidth(place.width);
  window.SetHeight(place.height);
  window.SetLeft(place.left);
  window.SetTop(place.top);
  return moved;
}

Point OffsetsForWindowPlace(std::int32_t alignf, Rect window, Size screen) {
  // With alignf 4, a left of 914 for a width of 100 on a screen 1024 wide gives back the offset
  // 10.
  const Rect place =
      ComputeAnchoredBounds(window.left, window.top, window.width, window.height, screen, alignf);
  return {place.left, place.top};
}

}  // namespace quenbrel
