// Decoding of Windows bitmap (BMP) files. Reads every layout that bitmap files use: 1, 2, 4 and
// 8 bits with a colour table (uncompressed, RLE4, RLE8), 16 and 32 bits with the default layout
// or with bit-field masks, 24 bits; rows bottom-up or top-down; the OS/2 core header (12 bytes)
// and OS/2 v2 (16 or 64 bytes), the info header (40) with its 52- and 56-byte extensions, V4
// (108) and V5 (124). Anything else, and any file whose data does not hold together, is refused
// with EInvalidGraphic ("Bitmap image is not valid") before pixel memory is allocated:
// uncompressed rows must all be in the file, a picture must keep within the skin limits of
// framework/limits.h (no side of 0, no side or pixel count beyond the largest skin), and an RLE
// picture may not have more pixels than its stream can paint, beyond a small allowance for
// mostly skipped pictures.
//
// Pixels the file does not give take fixed colours: those an RLE stream skips (deltas, early end
// codes) colour-table entry 0; indices past the end of the colour table black.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/bmp_layout.h"

namespace quenbrel {

// A bitmap file whose headers are read and checked against the file; its pixels are decoded on
// request, straight into the caller's layout. The file's bytes must outlive the reader.
class BmpReader {
 public:
  explicit BmpReader(std::span<const std::uint8_t> file)  // throws EInvalidGraphic
      : file_(file), layout_(ReadBmpLayout(file)) {}

  int Width() const { return static_cast<int>(layout_.width); }
  int Height() const { return static_cast<int>(layout_.height); }
  // As stored in the file: 1, 2, 4, 8, 16, 24 or 32.
  int BitsPerPixel() const { return static_cast<int>(layout_.bitsPerPixel); }

  // Width() * Height() pixels, rows from the top, no padding: 0xAARRGGBB values (alpha 255
  // unless the file has an alpha mask), or blue, green, red bytes. A damaged RLE stream throws
  // EInvalidGraphic part way; what was written then means nothing.
  void DecodeArgb(std::uint32_t* pixels) const;
  void DecodeBgr(std::uint8_t* pixels) const;

 private:
  std::span<const std::uint8_t> file_;
  BmpLayout layout_;
};

struct DecodedBmp {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // as stored in the file: 1, 2, 4, 8, 16, 24 or 32
  // width * height entries 0xAARRGGBB, rows from the top (BmpReader::DecodeArgb).
  std::vector<std::uint32_t> pixels;
};

DecodedBmp DecodeBmp(std::span<const std::uint8_t> file);

}  // namespace quenbrel
