#include "platform/x11/x11_face_image.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstring>

namespace quenbrel::platform {
namespace {

// X's sizes are 16-bit.
constexpr int kMaxSide = 32767;

unsigned long ScaleChannel(std::uint32_t value8, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  unsigned long value = value8 & 0xFFu;
  value = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
  return (value << shift) & mask;
}

bool HostIsLittleEndian() { return std::endian::native == std::endian::little; }

}  // namespace

unsigned long PixelForColor(std::uint32_t rgb, const PixelLayout& layout) {
  return ScaleChannel(rgb >> 16, layout.redMask) | ScaleChannel(rgb >> 8, layout.greenMask) |
         ScaleChannel(rgb, layout.blueMask);
}

std::unique_ptr<FaceImage> FaceImage::Create(Display* display, Visual* visual, int depth,
                                             const Framebuffer& face) {
  if (face.width <= 0 || face.height <= 0 || face.width > kMaxSide || face.height > kMaxSide)
    return nullptr;
  if (face.pixels.size() !=
      static_cast<std::size_t>(face.width) * static_cast<std::size_t>(face.height))
    return nullptr;
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(visual);
  int found = 0;
  XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &found);
  if (info == nullptr) return nullptr;
  const bool trueColor = info->c_class == TrueColor;
  const PixelLayout layout{info->red_mask, info->green_mask, info->blue_mask};
  XFree(info);
  if (!trueColor) return nullptr;

  XImage* image = XCreateImage(display, visual, static_cast<unsigned int>(depth), ZPixmap, 0,
                               nullptr, static_cast<unsigned int>(face.width),
                               static_cast<unsigned int>(face.height), 32, 0);
  if (image == nullptr) return nullptr;
  std::vector<char> pixels(static_cast<std::size_t>(image->bytes_per_line) *
                           static_cast<std::size_t>(face.height));
  image->data = pixels.data();
  std::unique_ptr<FaceImage> result(new FaceImage(image, std::move(pixels)));
  result->Fill(face, layout);
  return result;
}

FaceImage::~FaceImage() {
  image_->data = nullptr;  // the vector frees it
  XDestroyImage(image_);
}

void FaceImage::Fill(const Framebuffer& face, const PixelLayout& layout) {
  const bool sameLayout = image_->bits_per_pixel == 32 && layout.redMask == 0xFF0000 &&
                          layout.greenMask == 0x00FF00 && layout.blueMask == 0x0000FF &&
                          (image_->byte_order == LSBFirst) == HostIsLittleEndian();
  for (int y = 0; y < face.height; ++y) {
    const std::uint32_t* row =
        &face.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(face.width)];
    if (sameLayout) {
      std::memcpy(image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line, row,
                  static_cast<std::size_t>(face.width) * sizeof(std::uint32_t));
      continue;
    }
    for (int x = 0; x < face.width; ++x) XPutPixel(image_, x, y, PixelForColor(row[x], layout));
  }
}

void FaceImage::Put(Display* display, Drawable target, GC gc) const {
  XPutImage(display, target, gc, image_, 0, 0, 0, 0, static_cast<unsigned int>(image_->width),
            static_cast<unsigned int>(image_->height));
}

}  // namespace quenbrel::platform
