#include "framework/image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "framework/form.h"
#include "framework/pixel_memory.h"

namespace quenbrel {

namespace {

// The colour of the face an image lies on: its form's colour, or clBtnFace (a form's default)
// for an image outside a form.
std::uint32_t FaceBeneath(const TImage& image) {
  if (const auto* form = dynamic_cast<const TForm*>(image.Parent())) {
    return ColorToPixel(form->Color());
  }
  return ColorToPixel(clBtnFace);
}

// A control without area holds a 0 by 0 surface: it has no pixels either way, and TBitmap's
// resize of a picture to no width but some height passes a null pointer to memcpy. Pixels the
// surface gains hold no picture yet, so they show the face beneath, as the face shows around an
// image whose picture does not cover it (a client-aligned image stretched with its window).
void FitSurface(TBitmap& surface, std::int32_t width, std::int32_t height, std::uint32_t fill) {
  if (width <= 0 || height <= 0) width = height = 0;
  const int oldWidth = surface.Width();
  const int oldHeight = surface.Height();
  surface.SetSize(width, height);
  if (width <= oldWidth && height <= oldHeight) return;  // no new pixels
  // One row of the face's colour, copied into every row's new pixels: a surface as large as a
  // skin has millions of them.
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
  PixelBuffer faceRow(rowBytes);
  std::uint8_t* pixel = faceRow.data();
  for (int x = 0; x < width; ++x, pixel += 3) {
    pixel[0] = static_cast<std::uint8_t>(fill & 0xFF);
    pixel[1] = static_cast<std::uint8_t>((fill >> 8) & 0xFF);
    pixel[2] = static_cast<std::uint8_t>((fill >> 16) & 0xFF);
  }
  for (int y = 0; y < height; ++y) {
    const std::size_t from =
        3 * static_cast<std::size_t>(y < oldHeight ? std::min(oldWidth, width) : 0);
    if (from < rowBytes)
      std::memcpy(surface.ScanLine(y) + from, faceRow.data() + from, rowBytes - from);
  }
}

}  // namespace

TBitmap& TImage::Canvas() {
  if (!hasPicture_) {
    hasPicture_ = true;
    FitSurface(surface_, Width(), Height(), FaceBeneath(*this));
  }
  return surface_;
}

void TImage::BoundsChanged() {
  if (hasPicture_) FitSurface(surface_, Width(), Height(), FaceBeneath(*this));
}

}  // namespace quenbrel
