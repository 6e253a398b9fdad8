// Colours of the windows the backend draws with the core protocol (message boxes, tips).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace quenbrel::platform {

// The pixel of colormap nearest to rgb (0xRRGGBB), or fallback when none can be allocated.
unsigned long AllocPixel(Display* display, Colormap colormap, std::uint32_t rgb,
                         unsigned long fallback);

}  // namespace quenbrel::platform
