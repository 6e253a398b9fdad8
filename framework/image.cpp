#include "framework/image.h"

#include <algorithm>

#include "framework/form.h"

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
  const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(fill & 0xFF),
                               static_cast<std::uint8_t>((fill >> 8) & 0xFF),
                               static_cast<std::uint8_t>((fill >> 16) & 0xFF)};
  for (int y = 0; y < height; ++y) {
    const int from = y < oldHeight ? std::min(oldWidth, width) : 0;
    std::uint8_t* row = surface.ScanLine(y);
    for (int x = from; x < width; ++x)
      std::copy(bgr, bgr + 3, row + 3 * static_cast<std::size_t>(x));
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
