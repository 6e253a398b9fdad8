// A BMP file is a 14-byte file header, an info header of one of several sizes, optional colour
// masks, an optional colour table and the pixel rows. Every read here is bounds-checked and
// everything is validated against the file's length, so a damaged or hostile file ends in
// EInvalidGraphic and never in an out-of-bounds access or an allocation beyond the limits.
#include "framework/bmp_layout.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "framework/exception.h"
#include "framework/limits.h"

namespace quenbrel {
namespace {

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
    if (offset > data_.size() || length > data_.size() - offset) ThrowInvalidBmp();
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

// A channel mask must be one run of bits.
std::uint32_t ContiguousMask(std::uint32_t mask) {
  if (mask == 0) return 0;
  const std::uint32_t bits = mask >> std::countr_zero(mask);
  if ((bits & (bits + 1)) != 0) ThrowInvalidBmp();  // a gap
  return mask;
}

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

std::array<std::uint32_t, 4> DefaultMasks(unsigned bitsPerPixel) {
  if (bitsPerPixel == 16) return {0x7C00, 0x03E0, 0x001F, 0};  // 5-5-5, top bit unused
  return {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
}

BmpLayout ReadLayout(const Reader& in) {
  if (in.U8(0) != 'B' || in.U8(1) != 'M') ThrowInvalidBmp();
  // The file-size and reserved fields of the file header are not trusted: writers fill them
  // inconsistently, and the actual length of the data is what bounds every read.
  BmpLayout layout;
  layout.pixelOffset = in.U32(10);
  const std::uint32_t headerSize = in.U32(kFileHeaderSize);
  if (!IsKnownHeaderSize(headerSize)) ThrowInvalidBmp();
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
  if (planes != 1) ThrowInvalidBmp();
  if (layout.width < 0) ThrowInvalidBmp();
  if (layout.height < 0) {
    layout.topDown = true;
    layout.height = -layout.height;  // 64-bit: -INT32_MIN is representable
    if (layout.height > INT32_MAX) ThrowInvalidBmp();
  }

  // Masks of a 40-byte header follow it; larger headers hold them.
  std::uint64_t headersEnd = h + headerSize;
  switch (compression) {
    case kBiRgb:
      layout.coding = BmpCoding::kRgb;
      break;
    case kBiRle8:
      layout.coding = BmpCoding::kRle8;
      break;
    case kBiRle4:
      layout.coding = BmpCoding::kRle4;
      break;
    case kBiBitFields:
    case kBiAlphaBitFields: {
      if (os2v2) ThrowInvalidBmp();  // there 3 is Huffman 1D coding, which this does not read
      layout.coding = BmpCoding::kBitFields;
      // The alpha mask is in headers of 56 bytes and more, or follows a 40-byte header as a
      // fourth mask with BI_ALPHABITFIELDS; a 52-byte header has none.
      const bool withAlpha =
          headerSize >= 56 || (headerSize == 40 && compression == kBiAlphaBitFields);
      const std::uint64_t maskStart = h + 40;
      if (headerSize == 40) headersEnd += withAlpha ? 16 : 12;
      for (std::size_t i = 0; i < (withAlpha ? 4u : 3u); ++i) {
        layout.masks[i] = ContiguousMask(in.U32(maskStart + 4 * i));
      }
      break;
    }
    default:  // JPEG, PNG, OS/2 RLE24 and unknown codes
      ThrowInvalidBmp();
  }

  const unsigned bpp = layout.bitsPerPixel;
  switch (layout.coding) {
    case BmpCoding::kRgb:
      if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        ThrowInvalidBmp();
      }
      if (bpp == 16 || bpp == 32) layout.masks = DefaultMasks(bpp);
      break;
    case BmpCoding::kRle8:
      if (bpp != 8) ThrowInvalidBmp();
      break;
    case BmpCoding::kRle4:
      if (bpp != 4) ThrowInvalidBmp();
      break;
    case BmpCoding::kBitFields:
      if (bpp != 16 && bpp != 32) ThrowInvalidBmp();
      break;
  }
  // Run-length streams are written bottom-up only.
  if (layout.topDown && layout.coding != BmpCoding::kRgb &&
      layout.coding != BmpCoding::kBitFields) {
    ThrowInvalidBmp();
  }

  if (layout.pixelOffset < headersEnd || layout.pixelOffset > in.Size()) ThrowInvalidBmp();
  if (layout.width == 0 || layout.height == 0) ThrowInvalidBmp();
  if (layout.width > limits::kMaxSkinSide || layout.height > limits::kMaxSkinSide)
    ThrowInvalidBmp();
  if (static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height) >
      limits::kMaxSkinPixels) {
    ThrowInvalidBmp();
  }

  if (bpp <= 8) {
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t maxEntries = std::uint64_t{1} << bpp;
    std::uint64_t entries = coloursUsed != 0 ? coloursUsed : maxEntries;
    entries = std::min(entries, maxEntries);
    // A table may be shorter than its declared size (headers without a count, writers that
    // save only the colours used): it ends where the pixels begin.
    entries = std::min(entries, (layout.pixelOffset - headersEnd) / entrySize);
    if (entries == 0) ThrowInvalidBmp();
    layout.palette.reserve(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::uint64_t at = headersEnd + i * entrySize;
      layout.palette.push_back(kOpaqueBlack | in.U8(at + 2) << 16 | in.U8(at + 1) << 8 | in.U8(at));
    }
  }
  return layout;
}

// Uncompressed rows must all be in the file; the last row's padding may be missing.
bool PixelDataFits(const BmpLayout& layout, std::uint64_t fileSize) {
  const auto width = static_cast<std::uint64_t>(layout.width);
  const auto height = static_cast<std::uint64_t>(layout.height);
  const std::uint64_t needed =
      layout.RowStride() * (height - 1) + (width * layout.bitsPerPixel + 7) / 8;
  return needed <= fileSize - layout.pixelOffset;
}

// A picture far larger than its stream can paint is mostly made up; see limits.h.
bool RleStreamIsLargeEnough(const BmpLayout& layout, std::uint64_t fileSize) {
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height);
  const std::uint64_t streamBytes = fileSize - layout.pixelOffset;
  return pixels <= limits::kMaxRlePixelsPerByte * streamBytes + limits::kMaxRleSkippedPixels;
}

}  // namespace

void ThrowInvalidBmp() { throw EInvalidGraphic("Bitmap image is not valid"); }

BmpLayout ReadBmpLayout(std::span<const std::uint8_t> file) {
  BmpLayout layout = ReadLayout(Reader(file));
  if (layout.Rle() ? !RleStreamIsLargeEnough(layout, file.size())
                   : !PixelDataFits(layout, file.size())) {
    ThrowInvalidBmp();
  }
  return layout;
}

}  // namespace quenbrel
