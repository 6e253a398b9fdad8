#include "framework/image.h"

namespace quenbrel {

void TImage::BoundsChanged() {
  // The bitmap treats a negative size as 0.
  if (surface_.Width() != Width() || surface_.Height() != Height())
    surface_.SetSize(Width(), Height());
}

}  // namespace quenbrel
