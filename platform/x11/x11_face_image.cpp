/*
 * Converts a framebuffer of 0x00RRGGBB values into an XImage once, so that later redraws only have
 * to send it. Create checks the face and the visual, lets Xlib work out the row stride, then
 * allocates and fills the pixels. Update converts a changed part in place, and one form of Put
 * sends just a part; both pass their area through Clip, because Fill checks no bounds itself. The
 * image's pixel format decides whether Fill copies rows or converts each pixel.
 */
#include "platform/x11/x11_face_image.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace quenbrel::platform {
namespace {

// X's sizes are 16-bit.
constexpr int kMaxSide = 32767;

// Narrow channels lose their low bits: 0xFF under mask 0xF800 (5 bits, shift 11) becomes 0x1F and
// then 0xF800. Wider ones get zeros below: 0xFF in 10 bits is 0x3FC.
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

  // With no data and a stride of 0, Xlib computes bytes_per_line from the width and the 32-bit row
  // padding. The buffer below is sized from that result.
  XImage* image = XCreateImage(display, visual, static_cast<unsigned int>(depth), ZPixmap, 0,
                               nullptr, static_cast<unsigned int>(face.width),
                               static_cast<unsigned int>(face.height), 32, 0);
  if (image == nullptr) return nullptr;
  std::unique_ptr<char[]> pixels(new char[static_cast<std::size_t>(image->bytes_per_line) *
                                          static_cast<std::size_t>(face.height)]);
  image->data = pixels.get();
  // Rows of 32-bit pixels have no padding and Fill writes each pixel whole; other depths may pad
  // their rows, and padding must not carry stale memory to the server.
  if (image->bits_per_pixel != 32)
    std::memset(
        pixels.get(), 0,
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(face.height));
  std::unique_ptr<FaceImage> result(new FaceImage(image, std::move(pixels), layout));
  result->Fill(face, {0, 0, face.width, face.height});
  return result;
}

FaceImage::~FaceImage() {
  // XDestroyImage also frees the image's data, which would release the same buffer twice.
  image_->data = nullptr;  // pixels_ frees it
  XDestroyImage(image_);
}

// The sums are 64-bit because left + width can exceed the 32-bit range. In an image 100 wide, left
// -5 and width 20 give x0 = 0 and x1 = 15, so the result starts at 0 and is 15 wide.
Rect FaceImage::Clip(Rect area) const {
  const std::int64_t x0 = std::max<std::int64_t>(area.left, 0);
  const std::int64_t y0 = std::max<std::int64_t>(area.top, 0);
  const std::int64_t x1 =
      std::min<std::int64_t>(std::int64_t{area.left} + area.width, image_->width);
  const std::int64_t y1 =
      std::min<std::int64_t>(std::int64_t{area.top} + area.height, image_->height);
  if (x0 >= x1 || y0 >= y1) return {};
  return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
          static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
}

void FaceImage::Fill(const Framebuffer& face, Rect area) {
  // Rows can be copied only when a pixel has the same bits in the same memory order as the
  // framebuffer's own 32-bit value.
  const bool sameLayout = image_->bits_per_pixel == 32 && layout_.redMask == 0xFF0000 &&
                          layout_.greenMask == 0x00FF00 && layout_.blueMask == 0x0000FF &&
                          (image_->byte_order == LSBFirst) == HostIsLittleEndian();
  for (int y = area.top; y < area.top + area.height; ++y) {
    const std::uint32_t* row =
        &face.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(face.width)];
    if (sameLayout) {
      std::memcpy(image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line +
                      static_cast<std::ptrdiff_t>(area.left) * 4,
                  row + area.left, static_cast<std::size_t>(area.width) * sizeof(std::uint32_t));
      continue;
    }
    for (int x = area.left; x < area.left + area.width; ++x)
      XPutPixel(image_, x, y, PixelForColor(row[x], layout_));
  }
}

void FaceImage::Update(const Framebuffer& face, Rect area) {
  // Fill steps through the rows by the face's width while Clip uses the image's size, so the two
  // must agree. A face of another size leaves the image as it was.
  if (face.width != image_->width || face.height != image_->height) return;
  if (const Rect inside = Clip(area); inside.width > 0) Fill(face, inside);
}

void FaceImage::Put(Display* display, Drawable target, GC gc) const {
  XPutImage(display, target, gc, image_, 0, 0, 0, 0, static_cast<unsigned int>(image_->width),
            static_cast<unsigned int>(image_->height));
}

void FaceImage::Put(Display* display, Drawable target, GC gc, Rect area) const {
  const Rect inside = Clip(area);
  if (inside.width <= 0) return;
  // Source and target positions are the same, so the image's origin stays at the drawable's
  // origin.
  XPutImage(display, target, gc, image_, inside.left, inside.top, inside.left, inside.top,
            static_cast<unsigned int>(inside.width), static_cast<unsigned int>(inside.height));
}

}  // namespace quenbrel::platform
