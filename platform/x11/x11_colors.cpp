/*
 * Asks the server for a colormap entry for an 8-bit-per-channel colour and falls back to the
 * caller's pixel when it gets none.
 */
#include "platform/x11/x11_colors.h"

namespace quenbrel::platform {

unsigned long AllocPixel(Display* display, Colormap colormap, std::uint32_t rgb,
                         unsigned long fallback) {
  XColor color{};
  // Multiplying by 0x101 repeats the byte: 0xF0 becomes 0xF0F0, 0xFF becomes 0xFFFF.
  color.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
  color.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
  color.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
  color.flags = DoRed | DoGreen | DoBlue;
  return XAllocColor(display, colormap, &color) != 0 ? color.pixel : fallback;
}

}  // namespace quenbrel::platform
