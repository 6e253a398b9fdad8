#include "framework/face.h"

#include <algorithm>
#include <cstdint>

namespace quenbrel {

void ComposeImage(Framebuffer& face, const TImage& image) {
  const TBitmap& surface = image.Canvas();
  const Rect bounds = image.BoundsRect();
  // Clip in 64 bits: bounds near the ends of the 32-bit range must not overflow.
  const std::int64_t left = bounds.left;
  const std::int64_t top = bounds.top;
  const std::int64_t width = std::min<std::int64_t>(bounds.width, surface.Width());
  const std::int64_t height = std::min<std::int64_t>(bounds.height, surface.Height());
  const std::int64_t x0 = std::max<std::int64_t>(0, left);
  const std::int64_t y0 = std::max<std::int64_t>(0, top);
  const std::int64_t x1 = std::min<std::int64_t>(face.width, left + width);
  const std::int64_t y1 = std::min<std::int64_t>(face.height, top + height);
  const bool keyed = image.Transparent();
  const std::uint32_t key = ColorToPixel(image.TransparentColor());
  for (std::int64_t y = y0; y < y1; ++y) {
    for (std::int64_t x = x0; x < x1; ++x) {
      const std::uint32_t pixel =
          surface.Pixel(static_cast<int>(x - left), static_cast<int>(y - top));
      if (keyed && pixel == key) continue;
      face.At(static_cast<int>(x), static_cast<int>(y)) = pixel;
    }
  }
}

Framebuffer ComposeFace(const TControl& form, TColor color) {
  Framebuffer face(form.Width(), form.Height(), ColorToPixel(color));
  for (int i = 0; i < form.ControlCount(); ++i) {
    const auto* image = dynamic_cast<const TImage*>(form.Controls(i));
    if (image != nullptr && image->Visible() && image->HasPicture()) ComposeImage(face, *image);
  }
  return face;
}

}  // namespace quenbrel
