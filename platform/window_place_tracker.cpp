#include "platform/window_place_tracker.h"

#include <algorithm>
#include <cstdint>

namespace quenbrel::platform {
namespace {

// Requests whose events never come (a manager that refuses them) are not kept for ever.
constexpr std::size_t kRequestsKept = 64;

std::int32_t Difference(std::int32_t a, std::int32_t b) { return WrapTo32(std::int64_t{a} - b); }

}  // namespace

void WindowPlaceTracker::Requested(Point place) {
  requested_.push_back(place);
  if (requested_.size() > kRequestsKept) requested_.pop_front();
}

void WindowPlaceTracker::Reparented(bool toRoot, Point offsetInParent) {
  inFrame_ = !toRoot;
  frameOffset_ = toRoot ? Point{} : offsetInParent;
}

std::optional<Point> WindowPlaceTracker::Configured(bool synthetic, Point position) {
  if (!synthetic && inFrame_) {
    frameOffset_ = position;  // a place inside the frame; the frame's own comes from its manager
    return std::nullopt;
  }
  const Point place = synthetic && inFrame_ ? Point{Difference(position.x, frameOffset_.x),
                                                    Difference(position.y, frameOffset_.y)}
                                            : position;
  auto asked = std::find(requested_.begin(), requested_.end(), place);
  if (asked != requested_.end()) {
    requested_.erase(requested_.begin(), asked + 1);
    current_ = place;
    return std::nullopt;
  }
  if (place == current_) return std::nullopt;
  current_ = place;
  requested_.clear();  // whatever was asked before is overtaken by the user's move
  return place;
}

}  // namespace quenbrel::platform
