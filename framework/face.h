// Software composition of a form's face: the pixels a window system presents for it.
//
// A face has at most limits::kMaxFaceSide pixels on each side and limits::kMaxFacePixels in all;
// a larger window gets the top left part of its face that fits (FaceSizeFor), and what lies
// beyond shows nothing of ours. So no window size can ask for more memory than those limits.
#pragma once

#include <cstdint>

#include "framework/colors.h"
#include "framework/control.h"
#include "framework/image.h"
#include "platform/framebuffer.h"

namespace quenbrel {

// The size of the face composed for a window of this size.
Size FaceSizeFor(std::int32_t width, std::int32_t height);

// A face of the form's size (within the limits) filled with color, then each visible image
// control among the form's children that has a picture drawn in z-order (ComposeImage).
// Children that are not images show nothing.
Framebuffer ComposeFace(const TControl& form, TColor color);

// Draws image's surface at the image's bounds, clipped to the face and to the surface; with
// Transparent on, pixels of its TransparentColor are left out.
void ComposeImage(Framebuffer& face, const TImage& image);

// Composes `area` of the form into face again, as ComposeFace would draw it there, and returns
// the smallest rectangle holding every pixel that changed (0 by 0 when none did).
Rect RecomposeArea(Framebuffer& face, const TControl& form, TColor color, Rect area);

// The smallest rectangle holding both; an empty one (no width or height) adds nothing.
Rect UnionOf(Rect a, Rect b);

}  // namespace quenbrel
