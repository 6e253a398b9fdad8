#include "framework/image.h"

namespace quenbrel {

namespace {

// A control without area holds a 0 by 0 surface: it has no pixels either way, and TBitmap's
// resize of a picture to no width but some height passes a null pointer to memcpy.
void FitSurface(TBitmap& surface, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) width = height = 0;
  surface.SetSize(width, height);
}

}  // namespace

TBitmap& TImage::Canvas() {
  if (!hasPicture_) {
    hasPicture_ = true;
    FitSurface(surface_, Width(), Height());
  }
  return surface_;
}

void TImage::BoundsChanged() {
  if (hasPicture_) FitSurface(surface_, Width(), Height());
}

}  // namespace quenbrel
