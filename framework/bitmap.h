// TBitmap: a picture held in memory, loaded from a Windows bitmap file or from bytes of one,
// with row access in its 24-bit form and unscaled rectangle copies between bitmaps.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/pixel_memory.h"

namespace quenbrel {

namespace files {
class WholeFile;
}

// The colour depth a bitmap reports: the depth of the file it was loaded from, until it is
// converted. Pixels are always held as 24-bit blue, green, red triples.
enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

class TBitmap {
 public:
  TBitmap() = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizing keeps the pixels that stay inside; new pixels are black. Negative sizes count as 0.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  // The same, with new pixels of colour fill (0x00RRGGBB). Each byte of the resized picture is
  // written once: kept pixels are copied, new ones filled, nothing is cleared first.
  void Resize(int width, int height, std::uint32_t fill);

  TPixelFormat PixelFormat() const { return pixelFormat_; }
  // Colours are kept; only the reported depth changes.
  void SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }

  // Replace the picture with a bitmap file's. Throws EFOpenError when the file cannot be read and
  // EInvalidGraphic ("Bitmap image is not valid") when its content is no bitmap this reads; the
  // bitmap is left unchanged then.
  void LoadFromFile(const std::string& path);
  void LoadFromBytes(std::span<const std::uint8_t> file);
  // As LoadFromFile, from a file already opened; a file that changed while it was decoded is
  // refused with EInvalidGraphic.
  void LoadFromWholeFile(const files::WholeFile& file);

  // Row y from the top: Width() pixels of three bytes, blue, green, red. A row outside the
  // bitmap throws EInvalidGraphic ("Scan line index out of range").
  std::uint8_t* ScanLine(int y);
  const std::uint8_t* ScanLine(int y) const;

  // 0x00RRGGBB. Outside the bitmap Pixel gives 0 and SetPixel does nothing.
  std::uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t rgb);

  // Canvas.Draw: copies all of src with its top left corner at (x, y), clipped to this bitmap.
  void Draw(int x, int y, const TBitmap& src);

 private:
  // Builds its picture in rows that are written whole (framework/quarter_turn.h).
  friend void TurnQuarterAnticlockwise(TBitmap& bitmap);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat pixelFormat_ = TPixelFormat::pfDevice;
  PixelBuffer bgr_;  // width_ * height_ * 3 bytes, rows from the top, no padding
};

// The one copy from a skin into a surface, with the semantics of an unscaled SRCCOPY StretchBlt:
// the rectangle (sx, sy, width, height) of src goes to (dx, dy) of dst, pixel for pixel; only the
// part that lies inside both bitmaps shows, and a zero or negative width or height shows nothing.
void CopyRect(TBitmap& dst, int dx, int dy, const TBitmap& src, int sx, int sy, int width,
              int height);

}  // namespace quenbrel
