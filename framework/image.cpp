#include "framework/image.h"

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

// A control without area holds a 0 by 0 surface: it has no pixels either way. Pixels the
// surface gains hold no picture yet, so they show the face beneath, as the face shows around an
// image whose picture does not cover it (a client-aligned image stretched with its window).
void FitSurface(TBitmap& surface, std::int32_t width, std::int32_t height, std::uint32_t fill) {
  if (width <= 0 || height <= 0) width = height = 0;
  surface.Resize(width, height, fill);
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
