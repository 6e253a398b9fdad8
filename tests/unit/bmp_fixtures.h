// Bitmap files built byte by byte for the bitmap tests: a file header, an info header of any of
// the sizes in use, then the masks or colour table and the pixel rows exactly as given.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quenbrel::testing {

// Little-endian bytes.
class Bytes {
 public:
  Bytes() = default;
  Bytes(std::initializer_list<std::uint8_t> bytes) : data_(bytes) {}
  Bytes& U8(std::uint32_t v) {
    data_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
  Bytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Bytes& Append(const std::vector<std::uint8_t>& more) {
    data_.insert(data_.end(), more.begin(), more.end());
    return *this;
  }
  const std::vector<std::uint8_t>& data() const { return data_; }
  std::size_t size() const { return data_.size(); }

 private:
  std::vector<std::uint8_t> data_;
};

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,  // RLE24 in an OS/2 v2 header
  kAlphaBitFields = 6,
};

struct BmpHeader {
  std::uint32_t headerSize = 40;  // 12 core, 16 or 64 OS/2 v2, 40 info, 52, 56, 108 V4, 124 V5
  std::int32_t width = 3;
  std::int32_t height = 2;  // negative: rows stored top-down
  std::uint32_t planes = 1;
  std::uint32_t bitsPerPixel = 24;
  std::uint32_t compression = kRgb;
  std::uint32_t coloursUsed = 0;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha: inside headers of 52+ bytes
};

// `beforePixels` is what lies between the header and the pixels (masks of a 40-byte header,
// colour table); the pixel data offset points just past it.
inline std::vector<std::uint8_t> MakeBmp(const BmpHeader& h,
                                         const std::vector<std::uint8_t>& beforePixels,
                                         const std::vector<std::uint8_t>& pixels) {
  const auto offset = static_cast<std::uint32_t>(14 + h.headerSize + beforePixels.size());
  Bytes b;
  b.U8('B')
      .U8('M')                                                  // signature
      .U32(offset + static_cast<std::uint32_t>(pixels.size()))  // file size
      .U32(0)                                                   // reserved
      .U32(offset)                                              // offset of the pixel data
      .U32(h.headerSize);                                       // info header size
  if (h.headerSize == 12) {
    b.U16(static_cast<std::uint32_t>(h.width))      // width, 16-bit
        .U16(static_cast<std::uint32_t>(h.height))  // height, 16-bit, always bottom-up
        .U16(h.planes)                              // planes
        .U16(h.bitsPerPixel);                       // bits per pixel
  } else {
    b.U32(static_cast<std::uint32_t>(h.width))      // width
        .U32(static_cast<std::uint32_t>(h.height))  // height
        .U16(h.planes)                              // planes
        .U16(h.bitsPerPixel);                       // bits per pixel
    if (h.headerSize >= 40) {
      b.U32(h.compression)                                 // compression
          .U32(static_cast<std::uint32_t>(pixels.size()))  // image size
          .U32(2835)                                       // horizontal pixels per metre
          .U32(2835)                                       // vertical pixels per metre
          .U32(h.coloursUsed)                              // colours used, 0: all
          .U32(0);                                         // important colours
    }
    if (h.headerSize >= 52) b.U32(h.masks[0]).U32(h.masks[1]).U32(h.masks[2]);  // colour masks
    if (h.headerSize >= 56) b.U32(h.masks[3]);                                  // alpha mask
    // The rest (OS/2 v2 fields, V4/V5 colour space, gamma, intent, profile) stays zero.
    while (b.size() < 14 + h.headerSize) b.U8(0);
  }
  return b.Append(beforePixels).Append(pixels).data();
}

// Colour-table entries blue, green, red and (except in 12-byte headers) a reserved byte.
inline std::vector<std::uint8_t> ColourTable(std::initializer_list<std::uint32_t> rgbs,
                                             int entrySize = 4) {
  Bytes b;
  for (std::uint32_t rgb : rgbs) {
    b.U8(rgb).U8(rgb >> 8).U8(rgb >> 16);
    if (entrySize == 4) b.U8(0);
  }
  return b.data();
}

// The 3x2 picture most fixtures hold, rows from the top, as decoded (0xAARRGGBB).
inline const std::vector<std::uint32_t> kPicture = {
    0xFFFF0000, 0xFF00FF00, 0xFF0000FF,  // red, green, blue
    0xFFFFFFFF, 0xFF000000, 0xFF808080,  // white, black, grey
};

// 24 bits, bottom-up, rows padded to 4 bytes.
inline std::vector<std::uint8_t> Rgb24Picture() {
  return MakeBmp({}, {},
                 {
                     0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0, 0, 0,  // bottom row
                     0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,  // top row
                 });
}

}  // namespace quenbrel::testing
