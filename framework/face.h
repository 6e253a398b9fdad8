// Software composition of a form's face: the pixels a window system presents for it.
#pragma once

#include "framework/colors.h"
#include "framework/control.h"
#include "framework/image.h"
#include "platform/framebuffer.h"

namespace quenbrel {

// A face of the form's size filled with color, then each visible image control among the form's
// children that has a picture drawn in z-order (ComposeImage). Children that are not images
// show nothing.
Framebuffer ComposeFace(const TControl& form, TColor color);

// Draws image's surface at the image's bounds, clipped to the face and to the surface; with
// Transparent on, pixels of its TransparentColor are left out.
void ComposeImage(Framebuffer& face, const TImage& image);

}  // namespace quenbrel
