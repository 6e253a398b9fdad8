// Value types for positions and sizes, in signed 32-bit pixels.
#pragma once

#include <cstdint>

namespace quenbrel {

// A 64-bit value truncated to signed 32 bits, two's complement: where pixel arithmetic is meant
// to wrap, it is computed in 64 bits and brought back through this one conversion.
constexpr std::int32_t WrapTo32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle by its left, top, width and height, as the form's and the controls' bounds are kept.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;

  // Whether p lies inside; right and bottom edges excluded. Computed in 64 bits so that no
  // rectangle near the limits of the 32-bit range overflows.
  bool Contains(Point p) const {
    return p.x >= left && p.y >= top &&
           static_cast<std::int64_t>(p.x) < static_cast<std::int64_t>(left) + width &&
           static_cast<std::int64_t>(p.y) < static_cast<std::int64_t>(top) + height;
  }
};

}  // namespace quenbrel
