#include "framework/face.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "framework/limits.h"

namespace quenbrel {
namespace {

bool IsEmpty(Rect r) { return r.width <= 0 || r.height <= 0; }

// Four blue, green, red pixels (12 bytes) as four 0x00RRGGBB pixels, from three 32-bit loads:
// on a little-endian machine a word holds its bytes lowest first.
void ConvertFourPixels(const std::uint8_t* bgr, std::uint32_t* out) {
  std::uint32_t w[3];
  std::memcpy(w, bgr, sizeof w);
  out[0] = w[0] & 0xFFFFFFu;
  out[1] = (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8);
  out[2] = (w[1] >> 16) | ((w[2] & 0xFFu) << 16);
  out[3] = w[2] >> 8;
}

std::uint32_t ConvertPixel(const std::uint8_t* bgr) {
  return (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
}

// What an image draws on the face's columns [x0, x1): the face rows and columns it covers
// (clipped to the columns, its bounds and its surface) and where its surface is read.
struct ImageColumns {
  const TBitmap* surface;
  std::int64_t top;     // the face row of the surface's first row
  std::int64_t bottom;  // one past the last face row it covers
  std::int64_t x0;      // the face columns it covers, [x0, x1)
  std::int64_t x1;
  std::int64_t sourceX;  // the surface column shown at x0
  bool transparent;
  std::uint32_t key;
};

// Empty when the image covers none of the columns.
std::optional<ImageColumns> ColumnsOf(const TImage& image, std::int64_t x0, std::int64_t x1) {
  const TBitmap& surface = image.Canvas();
  const Rect bounds = image.BoundsRect();
  // Clip in 64 bits: bounds near the ends of the 32-bit range must not overflow.
  const std::int64_t left = bounds.left;
  const std::int64_t width = std::min<std::int64_t>(bounds.width, surface.Width());
  const std::int64_t height = std::min<std::int64_t>(bounds.height, surface.Height());
  const std::int64_t first = std::max(x0, left);
  const std::int64_t last = std::min(x1, left + width);
  if (first >= last || height <= 0) return std::nullopt;
  return ImageColumns{
      &surface,     bounds.top,          std::int64_t{bounds.top} + height,     first, last,
      first - left, image.Transparent(), ColorToPixel(image.TransparentColor())};
}

// Writes the image's pixels of face row y (inside [columns.top, columns.bottom)) into row, whose
// first pixel is face column rowX0, converting the surface's blue, green, red bytes.
void DrawImageRow(std::uint32_t* row, std::int64_t rowX0, const ImageColumns& columns,
                  std::int64_t y) {
  const std::uint8_t* source =
      columns.surface->ScanLine(static_cast<int>(y - columns.top)) + columns.sourceX * 3;
  std::uint32_t* target = row + (columns.x0 - rowX0);
  const auto count = static_cast<std::size_t>(columns.x1 - columns.x0);
  constexpr bool kWordsLittleEndian = std::endian::native == std::endian::little;
  // Whole groups of four go word by word, the last one to three pixels one by one.
  const std::size_t grouped = kWordsLittleEndian ? count & ~std::size_t{3} : 0;
  if (!columns.transparent) {
    for (std::size_t i = 0; i < grouped; i += 4) ConvertFourPixels(source + i * 3, target + i);
    for (std::size_t i = grouped; i < count; ++i) target[i] = ConvertPixel(source + i * 3);
    return;
  }
  const std::uint32_t key = columns.key;
  for (std::size_t i = 0; i < grouped; i += 4) {
    std::uint32_t four[4];
    ConvertFourPixels(source + i * 3, four);
    for (std::size_t k = 0; k < 4; ++k) {
      if (four[k] != key) target[i + k] = four[k];
    }
  }
  for (std::size_t i = grouped; i < count; ++i) {
    const std::uint32_t pixel = ConvertPixel(source + i * 3);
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
  const std::optional<ImageColumns> columns = ColumnsOf(image, 0, face.width);
  if (!columns) return;
  const std::int64_t end = std::min<std::int64_t>(columns->bottom, face.height);
  for (std::int64_t y = std::max<std::int64_t>(columns->top, 0); y < end; ++y)
    DrawImageRow(RowOf(face, y), 0, *columns, y);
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
  // Scratch kept from call to call: a change recomposes a small area many times a second.
  thread_local std::vector<ImageColumns> images;
  thread_local std::vector<std::uint32_t> row;
  images.clear();
  ForEachShownImage(form, [x0, x1](const TImage& image) {
    if (std::optional<ImageColumns> columns = ColumnsOf(image, x0, x1)) images.push_back(*columns);
  });
  const std::uint32_t background = ColorToPixel(color);
  row.resize(static_cast<std::size_t>(x1 - x0));
  std::int64_t changedX0 = x1, changedX1 = x0, changedY0 = y1, changedY1 = y0;
  for (std::int64_t y = y0; y < y1; ++y) {
    std::fill(row.begin(), row.end(), background);
    for (const ImageColumns& image : images) {
      if (y >= image.top && y < image.bottom) DrawImageRow(row.data(), x0, image, y);
    }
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
