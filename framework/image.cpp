#include "framework/image.h"

namespace quenbrel {

TBitmap& TImage::Canvas() {
  if (!hasPicture_) {
    hasPicture_ = true;
    surface_.SetSize(Width(), Height());
  }
  return surface_;
}

void TImage::BoundsChanged() {
  // The bitmap treats a negative size as 0.
  if (hasPicture_) surface_.SetSize(Width(), Height());
}

}  // namespace quenbrel
