// A window's composed face: 32-bit pixels 0x00RRGGBB, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

namespace quenbrel {

struct Framebuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height entries

  Framebuffer() = default;
  // A negative size counts as 0. The pixel count uses the clamped members, so width and height
  // must stay declared before pixels: (-5, 10) gives width 0, height 10 and no pixels.
  Framebuffer(int w, int h, std::uint32_t fill = 0)
      : width(w > 0 ? w : 0),
        height(h > 0 ? h : 0),
        pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

  // Unchecked: x must be in [0, width) and y in [0, height). In a 4-wide buffer, (1, 2) is entry
  // 9.
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  std::uint32_t& At(int x, int y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  friend bool operator==(const Framebuffer&, const Framebuffer&) = default;
};

}  // namespace quenbrel
