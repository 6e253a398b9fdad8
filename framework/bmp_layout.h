// What the headers of a Windows bitmap file say about its pixels, read and checked against the
// file and the skin limits before any pixel memory is allocated (see bmp_decoder.h for the
// layouts read and refused).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quenbrel {

enum class BmpCoding { kRgb, kRle8, kRle4, kBitFields };

struct BmpLayout {
  std::int64_t width = 0;   // 1 to limits::kMaxSkinSide
  std::int64_t height = 0;  // likewise; topDown tells the row order
  bool topDown = false;
  unsigned bitsPerPixel = 0;
  BmpCoding coding = BmpCoding::kRgb;
  // Red, green, blue and alpha of 16- and 32-bit pixels, each contiguous; 0 for none.
  std::array<std::uint32_t, 4> masks{};
  std::vector<std::uint32_t> palette;  // 0xAARRGGBB, opaque; 1 to 2^bitsPerPixel entries
  std::uint64_t pixelOffset = 0;       // inside the file

  bool Rle() const { return coding == BmpCoding::kRle4 || coding == BmpCoding::kRle8; }
  // Bytes of one uncompressed row, padded to 4.
  std::uint64_t RowStride() const {
    return (static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  }
};

// Throws EInvalidGraphic ("Bitmap image is not valid") for a file that is no bitmap this reads,
// whose uncompressed rows are not all in it, or whose picture passes the limits.
BmpLayout ReadBmpLayout(std::span<const std::uint8_t> file);

[[noreturn]] void ThrowInvalidBmp();

}  // namespace quenbrel
