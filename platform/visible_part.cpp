#include "platform/visible_part.h"

#include <algorithm>
#include <cstdint>

namespace quenbrel {
namespace {

// A rectangle by its edges, in 64 bits, so that no edge near the 32-bit limits overflows.
struct Edges {
  std::int64_t left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

Edges EdgesOf(Rect r) {
  return {r.left, r.top, std::int64_t{r.left} + std::max(r.width, 0),
          std::int64_t{r.top} + std::max(r.height, 0)};
}

// Edges that came from 32-bit rectangles, or lie between such edges, fit 32 bits again except for
// a width or height beyond INT32_MAX, which is saturated.
Rect RectOf(const Edges& e) {
  if (e.Empty()) return {};
  auto narrow = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return {narrow(e.left), narrow(e.top), narrow(e.right - e.left), narrow(e.bottom - e.top)};
}

Edges Meet(const Edges& a, const Edges& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

Edges Bound(const Edges& a, const Edges& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace

Rect IntersectionOf(Rect a, Rect b) { return RectOf(Meet(EdgesOf(a), EdgesOf(b))); }

Rect PartOutside(Rect area, Rect kept) {
  const Edges a = EdgesOf(area);
  if (a.Empty()) return {};
  const Edges k = Meet(a, EdgesOf(kept));
  if (k.Empty()) return RectOf(a);
  // The bands above and below the kept part, and the pieces left and right of it in its rows.
  Edges outside{0, 0, 0, 0};
  outside = Bound(outside, {a.left, a.top, a.right, k.top});
  outside = Bound(outside, {a.left, k.bottom, a.right, a.bottom});
  outside = Bound(outside, {a.left, k.top, k.left, k.bottom});
  outside = Bound(outside, {k.right, k.top, a.right, k.bottom});
  return RectOf(outside);
}

Rect VisiblePartOf(Rect window, std::optional<Rect> parentClient, Rect screen) {
  Edges seen = Meet(EdgesOf(window), EdgesOf(screen));
  if (parentClient) seen = Meet(seen, EdgesOf(*parentClient));
  if (seen.Empty()) return {};
  return RectOf({seen.left - window.left, seen.top - window.top, seen.right - window.left,
                 seen.bottom - window.top});
}

}  // namespace quenbrel
