// A BMP file is a 14-byte file header, an info header of one of several sizes, optional colour
// masks, an optional colour table and the pixel rows. Everything is validated against the
// file's length before any pixel memory is allocated, and every read is bounds-checked, so a
// damaged or hostile file ends in EInvalidGraphic and never in an out-of-bounds access.
#include "framework/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "framework/exception.h"
#include "framework/limits.h"

namespace quenbrel {
namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Compression codes of the info header. OS/2 v2 headers give 3 and 4 other meanings.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiAlphaBitFields = 6;

// Bounds-checked little-endian reads.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  std::uint64_t Size() const { return data_.size(); }
  void Need(std::uint64_t offset, std::uint64_t length) const {
    if (offset > data_.size() || length > data_.size() - offset) Invalid();
  }
  std::uint32_t U8(std::uint64_t offset) const {
    Need(offset, 1);
    return data_[offset];
  }
  std::uint32_t U16(std::uint64_t offset) const {
    Need(offset, 2);
    return static_cast<std::uint32_t>(data_[offset]) | static_cast<std::uint32_t>(data_[offset + 1])
                                                           << 8;
  }
  std::uint32_t U32(std::uint64_t offset) const {
    Need(offset, 4);
    return static_cast<std::uint32_t>(data_[offset]) |
           static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data_[offset + 2]) << 16 |
           static_cast<std::uint32_t>(data_[offset + 3]) << 24;
  }
  std::int64_t S32(std::uint64_t offset) const {
    return static_cast<std::int32_t>(U32(offset));  // two's complement conversion (C++20)
  }

 private:
  std::span<const std::uint8_t> data_;
};

// One colour channel given by a contiguous bit mask, scaled to 8 bits by rounding
// v * 255 / (2^n - 1).
class Channel {
 public:
  Channel() = default;
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = static_cast<unsigned>(std::countr_zero(mask));
    const std::uint32_t bits = mask >> shift_;
    if ((bits & (bits + 1)) != 0) Invalid();  // mask with a gap
    max_ = bits;
  }
  bool Present() const { return mask_ != 0; }
  std::uint32_t Scale(std::uint32_t pixel) const {
    if (max_ == 0) return 0;
    const std::uint64_t v = (pixel & mask_) >> shift_;
    return static_cast<std::uint32_t>((v * 255 * 2 + max_) / (2 * max_));
  }

 private:
  std::uint32_t mask_ = 0;
  unsigned shift_ = 0;
  std::uint64_t max_ = 0;
};

struct ChannelMasks {
  Channel red, green, blue, alpha;

  std::uint32_t Argb(std::uint32_t pixel) const {
    const std::uint32_t a = alpha.Present() ? alpha.Scale(pixel) : 255;
    return a << 24 | red.Scale(pixel) << 16 | green.Scale(pixel) << 8 | blue.Scale(pixel);
  }
};

enum class Coding { kRgb, kRle8, kRle4, kBitFields };

// What the headers say, validated against the file.
struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // always >= 0; topDown tells the row order
  bool topDown = false;
  unsigned bitsPerPixel = 0;
  Coding coding = Coding::kRgb;
  ChannelMasks masks;
  std::vector<std::uint32_t> palette;  // 0xAARRGGBB, opaque
  std::uint64_t pixelOffset = 0;
};

bool IsKnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case 12:   // OS/2 v1 core header
    case 16:   // OS/2 v2 header cut after the bit count
    case 40:   // info header
    case 52:   // info header with colour masks
    case 56:   // info header with colour and alpha masks
    case 64:   // OS/2 v2 header
    case 108:  // V4
    case 124:  // V5
      return true;
    default:
      return false;
  }
}

ChannelMasks DefaultMasks(unsigned bitsPerPixel) {
  ChannelMasks masks;
  if (bitsPerPixel == 16) {  // 5-5-5, top bit unused
    masks.red = Channel(0x7C00);
    masks.green = Channel(0x03E0);
    masks.blue = Channel(0x001F);
  } else {
    masks.red = Channel(0x00FF0000);
    masks.green = Channel(0x0000FF00);
    masks.blue = Channel(0x000000FF);
  }
  return masks;
}

Layout ReadLayout(const Reader& in) {
  if (in.U8(0) != 'B' || in.U8(1) != 'M') Invalid();
  // The file-size and reserved fields of the file header are not trusted: writers fill them
  // inconsistently, and the actual length of the data is what bounds every read.
  Layout layout;
  layout.pixelOffset = in.U32(10);
  const std::uint32_t headerSize = in.U32(kFileHeaderSize);
  if (!IsKnownHeaderSize(headerSize)) Invalid();
  in.Need(kFileHeaderSize, headerSize);
  const std::uint64_t h = kFileHeaderSize;  // start of the info header

  const bool core = headerSize == 12;
  const bool os2v2 = headerSize == 16 || headerSize == 64;
  std::uint32_t planes = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t coloursUsed = 0;
  if (core) {
    layout.width = in.U16(h + 4);
    layout.height = in.U16(h + 6);
    planes = in.U16(h + 8);
    layout.bitsPerPixel = in.U16(h + 10);
  } else {
    layout.width = in.S32(h + 4);
    layout.height = in.S32(h + 8);
    planes = in.U16(h + 12);
    layout.bitsPerPixel = in.U16(h + 14);
    if (headerSize >= 40) {
      compression = in.U32(h + 16);
      coloursUsed = in.U32(h + 32);
    }
  }
  if (planes != 1) Invalid();
  if (layout.width < 0) Invalid();
  if (layout.height < 0) {
    layout.topDown = true;
    layout.height = -layout.height;  // 64-bit: -INT32_MIN is representable
    if (layout.height > INT32_MAX) Invalid();
  }

  // Masks of a 40-byte header follow it; larger headers hold them.
  std::uint64_t headersEnd = h + headerSize;
  switch (compression) {
    case kBiRgb:
      layout.coding = Coding::kRgb;
      break;
    case kBiRle8:
      layout.coding = Coding::kRle8;
      break;
    case kBiRle4:
      layout.coding = Coding::kRle4;
      break;
    case kBiBitFields:
    case kBiAlphaBitFields: {
      if (os2v2) Invalid();  // there 3 is Huffman 1D coding, which this does not read
      layout.coding = Coding::kBitFields;
      // The alpha mask is in headers of 56 bytes and more, or follows a 40-byte header as a
      // fourth mask with BI_ALPHABITFIELDS; a 52-byte header has none.
      const bool withAlpha =
          headerSize >= 56 || (headerSize == 40 && compression == kBiAlphaBitFields);
      const std::uint64_t maskStart = h + 40;
      if (headerSize == 40) headersEnd += withAlpha ? 16 : 12;
      layout.masks.red = Channel(in.U32(maskStart));
      layout.masks.green = Channel(in.U32(maskStart + 4));
      layout.masks.blue = Channel(in.U32(maskStart + 8));
      if (withAlpha) layout.masks.alpha = Channel(in.U32(maskStart + 12));
      break;
    }
    default:  // JPEG, PNG, OS/2 RLE24 and unknown codes
      Invalid();
  }

  const unsigned bpp = layout.bitsPerPixel;
  switch (layout.coding) {
    case Coding::kRgb:
      if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        Invalid();
      }
      if (bpp == 16 || bpp == 32) layout.masks = DefaultMasks(bpp);
      break;
    case Coding::kRle8:
      if (bpp != 8) Invalid();
      break;
    case Coding::kRle4:
      if (bpp != 4) Invalid();
      break;
    case Coding::kBitFields:
      if (bpp != 16 && bpp != 32) Invalid();
      break;
  }
  // Run-length streams are written bottom-up only.
  if (layout.topDown && layout.coding != Coding::kRgb && layout.coding != Coding::kBitFields) {
    Invalid();
  }

  if (layout.pixelOffset < headersEnd || layout.pixelOffset > in.Size()) Invalid();
  if (layout.width == 0 || layout.height == 0) Invalid();
  if (layout.width > limits::kMaxSkinSide || layout.height > limits::kMaxSkinSide) Invalid();
  if (static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height) >
      limits::kMaxSkinPixels) {
    Invalid();
  }

  if (bpp <= 8) {
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t maxEntries = std::uint64_t{1} << bpp;
    std::uint64_t entries = coloursUsed != 0 ? coloursUsed : maxEntries;
    entries = std::min(entries, maxEntries);
    // A table may be shorter than its declared size (headers without a count, writers that
    // save only the colours used): it ends where the pixels begin.
    entries = std::min(entries, (layout.pixelOffset - headersEnd) / entrySize);
    if (entries == 0) Invalid();
    layout.palette.reserve(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::uint64_t at = headersEnd + i * entrySize;
      layout.palette.push_back(kOpaqueBlack | in.U8(at + 2) << 16 | in.U8(at + 1) << 8 | in.U8(at));
    }
  }
  return layout;
}

std::uint32_t PaletteColour(const Layout& layout, std::uint32_t index) {
  return index < layout.palette.size() ? layout.palette[index] : kOpaqueBlack;
}

std::uint64_t RowStride(const Layout& layout) {
  return (static_cast<std::uint64_t>(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
}

// Uncompressed rows must all be in the file; the last row's padding may be missing.
bool PixelDataFits(const Layout& layout, std::uint64_t fileSize) {
  const auto width = static_cast<std::uint64_t>(layout.width);
  const auto height = static_cast<std::uint64_t>(layout.height);
  if (width == 0 || height == 0) return true;
  const std::uint64_t needed =
      RowStride(layout) * (height - 1) + (width * layout.bitsPerPixel + 7) / 8;
  return needed <= fileSize - layout.pixelOffset;
}

void DecodeUncompressed(const Layout& layout, std::span<const std::uint8_t> file,
                        std::vector<std::uint32_t>& out) {
  const auto width = static_cast<std::uint64_t>(layout.width);
  const auto height = static_cast<std::uint64_t>(layout.height);
  if (width == 0 || height == 0) return;
  const unsigned bpp = layout.bitsPerPixel;
  const std::uint64_t stride = RowStride(layout);
  for (std::uint64_t row = 0; row < height; ++row) {
    const std::uint8_t* src = file.data() + layout.pixelOffset + row * stride;
    std::uint32_t* dst = out.data() + (layout.topDown ? row : height - 1 - row) * width;
    for (std::uint64_t x = 0; x < width; ++x) {
      switch (bpp) {
        case 1:
        case 2:
        case 4:
        case 8: {
          const std::uint64_t bit = x * bpp;
          const unsigned shift = 8 - bpp - static_cast<unsigned>(bit % 8);
          const std::uint32_t index = (src[bit / 8] >> shift) & ((1u << bpp) - 1);
          dst[x] = PaletteColour(layout, index);
          break;
        }
        case 16: {
          const std::uint8_t* p = src + x * 2;
          dst[x] = layout.masks.Argb(static_cast<std::uint32_t>(p[0]) |
                                     static_cast<std::uint32_t>(p[1]) << 8);
          break;
        }
        case 24: {
          const std::uint8_t* p = src + x * 3;
          dst[x] = kOpaqueBlack | static_cast<std::uint32_t>(p[2]) << 16 |
                   static_cast<std::uint32_t>(p[1]) << 8 | p[0];
          break;
        }
        default: {  // 32
          const std::uint8_t* p = src + x * 4;
          dst[x] = layout.masks.Argb(
              static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
              static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
          break;
        }
      }
    }
  }
}

// RLE4 and RLE8. Runs and literal groups that would pass the right edge, deltas that jump past
// it, and anything below the last row are refused rather than clipped: such a stream is
// damaged, and guessing would show made-up pixels. Pixels the stream skips keep the fill,
// colour-table entry 0.
void DecodeRle(const Layout& layout, std::span<const std::uint8_t> file,
               std::vector<std::uint32_t>& out) {
  const std::uint64_t width = static_cast<std::uint64_t>(layout.width);
  const std::uint64_t height = static_cast<std::uint64_t>(layout.height);
  const bool rle4 = layout.coding == Coding::kRle4;
  std::fill(out.begin(), out.end(), PaletteColour(layout, 0));

  std::uint64_t x = 0;
  std::uint64_t row = 0;  // counted from the bottom
  auto put = [&](std::uint32_t index) {
    out[(height - 1 - row) * width + x] = PaletteColour(layout, index);
    ++x;
  };
  auto fits = [&](std::uint64_t count) { return row < height && count <= width - x; };

  const Reader in(file);
  std::uint64_t at = layout.pixelOffset;
  const std::uint64_t end = file.size();
  for (;;) {
    if (end - at < 2) {
      // A stream that stops without its end code is complete only if every row was ended.
      if (at == end && row == height) return;
      Invalid();
    }
    const std::uint32_t count = in.U8(at);
    const std::uint32_t value = in.U8(at + 1);
    at += 2;
    if (count > 0) {  // a run of one index (RLE8) or two alternating indices (RLE4)
      if (!fits(count)) Invalid();
      for (std::uint32_t i = 0; i < count; ++i) {
        put(rle4 ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
      }
    } else if (value == 0) {  // end of line
      if (row >= height) Invalid();
      x = 0;
      ++row;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta: move right and up
      const std::uint64_t dx = in.U8(at);
      const std::uint64_t dy = in.U8(at + 1);
      at += 2;
      if (dx > width - x || dy > height - row) Invalid();
      x += dx;
      row += dy;
    } else {  // a literal group of `value` indices, padded to a 16-bit boundary
      const std::uint64_t bytes = rle4 ? (value + 1) / 2 : value;
      in.Need(at, bytes);
      if (!fits(value)) Invalid();
      for (std::uint32_t i = 0; i < value; ++i) {
        const std::uint32_t byte = file[at + (rle4 ? i / 2 : i)];
        put(rle4 ? ((i % 2 == 0) ? byte >> 4 : byte & 0x0F) : byte);
      }
      at = std::min(end, at + bytes + bytes % 2);
    }
  }
}

}  // namespace

DecodedBmp DecodeBmp(std::span<const std::uint8_t> file) {
  const Reader in(file);
  const Layout layout = ReadLayout(in);
  const std::uint64_t pixelCount =
      static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height);
  const bool rle = layout.coding == Coding::kRle4 || layout.coding == Coding::kRle8;
  if (!rle && !PixelDataFits(layout, file.size())) Invalid();
  if (rle) {
    // A two-byte command paints at most 255 pixels. A picture far larger than its stream can
    // paint is refused before its memory is allocated; the allowance covers small pictures
    // that are mostly skipped.
    const std::uint64_t streamBytes = file.size() - layout.pixelOffset;
    if (pixelCount > limits::kMaxRlePixelsPerByte * streamBytes + limits::kMaxRleSkippedPixels) {
      Invalid();
    }
  }

  DecodedBmp result;
  result.width = static_cast<int>(layout.width);
  result.height = static_cast<int>(layout.height);
  result.bitsPerPixel = static_cast<int>(layout.bitsPerPixel);
  result.pixels.assign(pixelCount, kOpaqueBlack);
  if (rle) {
    DecodeRle(layout, file, result.pixels);
  } else {
    DecodeUncompressed(layout, file, result.pixels);
  }
  return result;
}

}  // namespace quenbrel
