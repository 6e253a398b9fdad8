#include "framework/face.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/limits.h"

namespace quenbrel {
namespace {

bool IsEmpty(Rect r) { return r.width <= 0 || r.height <= 0; }

// A span of one face row: columns [x0, x1) of row y, inside the face.
struct Span {
  std::int64_t y;
  std::int64_t x0;
  std::int64_t x1;
};

// Writes the image's pixels that fall on the span into row (which holds the span's pixels,
// row[0] being column span.x0), converting the surface's blue, green, red bytes row-wise.
void DrawImageSpan(std::uint32_t* row, const Span& span, const TImage& image) {
  const TBitmap& surface = image.Canvas();
  const Rect bounds = image.BoundsRect();
  // Clip in 64 bits: bounds near the ends of the 32-bit range must not overflow.
  const std::int64_t left = bounds.left;
  const std::int64_t top = bounds.top;
  const std::int64_t width = std::min<std::int64_t>(bounds.width, surface.Width());
  const std::int64_t height = std::min<std::int64_t>(bounds.height, surface.Height());
  if (span.y < top || span.y >= top + height) return;
  const std::int64_t x0 = std::max(span.x0, left);
  const std::int64_t x1 = std::min(span.x1, left + width);
  if (x0 >= x1) return;
  const std::uint8_t* source = surface.ScanLine(static_cast<int>(span.y - top)) + (x0 - left) * 3;
  std::uint32_t* target = row + (x0 - span.x0);
  const auto count = static_cast<std::size_t>(x1 - x0);
  auto pixelAt = [source](std::size_t i) {
    const std::uint8_t* bgr = source + i * 3;
    return (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
  };
  if (!image.Transparent()) {
    for (std::size_t i = 0; i < count; ++i) target[i] = pixelAt(i);
    return;
  }
  const std::uint32_t key = ColorToPixel(image.TransparentColor());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t pixel = pixelAt(i);
    if (pixel != key) target[i] = pixel;
  }
}

template <typename Each>
void ForEachShownImage(const TControl& form, Each&& each) {
  for (int i = 0; i < form.ControlCount(); ++i) {
    const auto* image = dynamic_cast<const TImage*>(form.Controls(i));
    if (image != nullptr && image->Visible() && image->HasPicture()) each(*image);
  }
}

std::uint32_t* RowOf(Framebuffer& face, std::int64_t y) {
  return face.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(face.width);
}

}  // namespace

Size FaceSizeFor(std::int32_t width, std::int32_t height) {
  const std::int64_t w = std::clamp<std::int64_t>(width, 0, limits::kMaxFaceSide);
  std::int64_t h = std::clamp<std::int64_t>(height, 0, limits::kMaxFaceSide);
  if (w > 0) h = std::min<std::int64_t>(h, static_cast<std::int64_t>(limits::kMaxFacePixels) / w);
  return {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

Rect UnionOf(Rect a, Rect b) {
  if (IsEmpty(a)) return IsEmpty(b) ? Rect{} : b;
  if (IsEmpty(b)) return a;
  const std::int64_t left = std::min(a.left, b.left);
  const std::int64_t top = std::min(a.top, b.top);
  const std::int64_t right =
      std::max(std::int64_t{a.left} + a.width, std::int64_t{b.left} + b.width);
  const std::int64_t bottom =
      std::max(std::int64_t{a.top} + a.height, std::int64_t{b.top} + b.height);
  auto narrow = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return {narrow(left), narrow(top), narrow(right - left), narrow(bottom - top)};
}

void ComposeImage(Framebuffer& face, const TImage& image) {
  for (std::int64_t y = 0; y < face.height; ++y)
    DrawImageSpan(RowOf(face, y), {y, 0, face.width}, image);
}

Framebuffer ComposeFace(const TControl& form, TColor color) {
  const Size size = FaceSizeFor(form.Width(), form.Height());
  Framebuffer face(size.width, size.height, ColorToPixel(color));
  ForEachShownImage(form, [&face](const TImage& image) { ComposeImage(face, image); });
  return face;
}

Rect RecomposeArea(Framebuffer& face, const TControl& form, TColor color, Rect area) {
  const std::int64_t x0 = std::max<std::int64_t>(area.left, 0);
  const std::int64_t y0 = std::max<std::int64_t>(area.top, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{area.left} + area.width, face.width);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{area.top} + area.height, face.height);
  if (x0 >= x1 || y0 >= y1) return {};
  std::vector<const TImage*> images;
  ForEachShownImage(form, [&images](const TImage& image) { images.push_back(&image); });
  const std::uint32_t background = ColorToPixel(color);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(x1 - x0));
  std::int64_t changedX0 = x1, changedX1 = x0, changedY0 = y1, changedY1 = y0;
  for (std::int64_t y = y0; y < y1; ++y) {
    std::fill(row.begin(), row.end(), background);
    for (const TImage* image : images) DrawImageSpan(row.data(), {y, x0, x1}, *image);
    std::uint32_t* target = RowOf(face, y) + x0;
    if (std::memcmp(target, row.data(), row.size() * sizeof(std::uint32_t)) == 0) continue;
    std::size_t first = 0;
    while (target[first] == row[first]) ++first;
    std::size_t last = row.size() - 1;
    while (target[last] == row[last]) --last;
    std::memcpy(target + first, row.data() + first, (last - first + 1) * sizeof(std::uint32_t));
    changedX0 = std::min<std::int64_t>(changedX0, x0 + static_cast<std::int64_t>(first));
    changedX1 = std::max<std::int64_t>(changedX1, x0 + static_cast<std::int64_t>(last) + 1);
    changedY0 = std::min(changedY0, y);
    changedY1 = std::max(changedY1, y + 1);
  }
  if (changedY0 >= changedY1) return {};
  return {static_cast<std::int32_t>(changedX0), static_cast<std::int32_t>(changedY0),
          static_cast<std::int32_t>(changedX1 - changedX0),
          static_cast<std::int32_t>(changedY1 - changedY0)};
}

}  // namespace quenbrel
