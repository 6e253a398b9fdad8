// A window's face as a client-side XImage in the screen's pixel layout. The backend keeps the last
// one of each window, so that it can redraw the window on Expose without asking for a new face.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "platform/framebuffer.h"
#include "platform/geometry.h"

namespace quenbrel::platform {

// Where the red, green and blue bits of a TrueColor pixel lie.
struct PixelLayout {
  unsigned long redMask = 0;
  unsigned long greenMask = 0;
  unsigned long blueMask = 0;
};

// The pixel for a 0x00RRGGBB colour: each 8-bit channel scaled to its mask's width.
unsigned long PixelForColor(std::uint32_t rgb, const PixelLayout& layout);

class FaceImage {
 public:
  // nullptr when the face is empty or inconsistent, or the visual is not TrueColor.
  static std::unique_ptr<FaceImage> Create(Display* display, Visual* visual, int depth,
                                           const Framebuffer& face);
  ~FaceImage();
  FaceImage(const FaceImage&) = delete;
  FaceImage& operator=(const FaceImage&) = delete;

  int Width() const { return image_->width; }
  int Height() const { return image_->height; }
  void Put(Display* display, Drawable target, GC gc) const;
  // Takes `area` of a face of this image's size into the image, and puts only that part.
  void Update(const Framebuffer& face, Rect area);
  void Put(Display* display, Drawable target, GC gc, Rect area) const;

 private:
  FaceImage(XImage* image, std::unique_ptr<char[]> pixels, PixelLayout layout)
      : image_(image), pixels_(std::move(pixels)), layout_(layout) {}
  void Fill(const Framebuffer& face, Rect area);
  // The part of area inside the image; empty when none is.
  Rect Clip(Rect area) const;

  XImage* image_;
  // The image's data, owned here rather than by Xlib; not cleared, since Create fills it whole.
  std::unique_ptr<char[]> pixels_;
  PixelLayout layout_;
};

}  // namespace quenbrel::platform
