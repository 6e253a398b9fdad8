// Pixel expansion, row by row, straight into the caller's layout. The layout of the file and of
// the output pick one loop before the first row; inside a row there is no call and no test of
// the format per pixel: colour-table layouts look each source byte up in a table of the pixels
// it holds, already in output bytes; mask layouts look each channel up in a table of its 8-bit
// values; 24 and 32 bits are shifted four pixels at a time. Stores of 3-byte pixels are 4 bytes
// wide where the next pixel overwrites the fourth, exact for a row's last.
#include "framework/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "framework/pixel_memory.h"
#include "framework/row_bands.h"

namespace quenbrel {
namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

std::uint32_t LoadLe32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) {
    v = (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24);
  }
  return v;
}

// The two output layouts. Store writes one pixel's bytes; StoreWide may write up to 4 bytes,
// the last ones belonging to the next pixel.
struct ArgbOut {
  static constexpr std::size_t kBytes = 4;
  static void Store(std::uint8_t* p, std::uint32_t argb) { std::memcpy(p, &argb, 4); }
  static void StoreWide(std::uint8_t* p, std::uint32_t argb) { Store(p, argb); }
};

struct BgrOut {
  static constexpr std::size_t kBytes = 3;
  static void Store(std::uint8_t* p, std::uint32_t argb) {
    p[0] = static_cast<std::uint8_t>(argb);
    p[1] = static_cast<std::uint8_t>(argb >> 8);
    p[2] = static_cast<std::uint8_t>(argb >> 16);
  }
  static void StoreWide(std::uint8_t* p, std::uint32_t argb) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, &argb, 4);
    } else {
      Store(p, argb);
    }
  }
};

using Colours = std::array<std::uint32_t, 256>;

// The colour of every index a pixel can hold: indices past the table are black.
Colours AllColours(const BmpLayout& layout) {
  Colours colours;
  colours.fill(kOpaqueBlack);
  std::copy_n(layout.palette.begin(), std::min<std::size_t>(layout.palette.size(), 256),
              colours.begin());
  return colours;
}

// For each byte value, the kPixels pixels of 8 / kPixels bits it holds (the first in the high
// bits), as output bytes. Entries are padded to 4 bytes so that all but the last group of a row
// are copied with one wide move.
template <class Out, unsigned kPixels>
class GroupTable {
 public:
  static constexpr std::size_t kUnit = kPixels * Out::kBytes;
  static constexpr std::size_t kStride = (kUnit + 3) / 4 * 4;

  explicit GroupTable(const Colours& colours) {
    constexpr unsigned kBits = 8 / kPixels;
    constexpr unsigned kIndexMask = (1u << kBits) - 1;
    for (unsigned byte = 0; byte < 256; ++byte) {
      for (unsigned k = 0; k < kPixels; ++k) {
        const unsigned index = byte >> (8 - kBits * (k + 1)) & kIndexMask;
        Out::Store(&bytes_[byte * kStride + k * Out::kBytes], colours[index]);
      }
    }
  }
  const std::uint8_t* Entry(std::uint8_t byte) const { return &bytes_[byte * kStride]; }

 private:
  std::array<std::uint8_t, 256 * kStride> bytes_{};
};

// `groups` copies of one table entry.
template <class Table>
std::uint8_t* Repeat(std::uint8_t* dst, std::uint64_t groups, const std::uint8_t* entry) {
  if (groups == 0) return dst;
  for (std::uint64_t i = 1; i < groups; ++i, dst += Table::kUnit) {
    std::memcpy(dst, entry, Table::kStride);
  }
  std::memcpy(dst, entry, Table::kUnit);
  return dst + Table::kUnit;
}

// `count` pixels of colour-table indices packed from the high bits of `src`.
template <class Out, unsigned kPixels>
void ExpandIndexed(const std::uint8_t* src, std::uint8_t* dst, std::uint64_t count,
                   const GroupTable<Out, kPixels>& table) {
  using Table = GroupTable<Out, kPixels>;
  const std::uint64_t groups = count / kPixels;
  const std::uint64_t rest = count % kPixels;
  if (groups > 0) {
    for (std::uint64_t i = 0; i + 1 < groups; ++i, dst += Table::kUnit) {
      std::memcpy(dst, table.Entry(src[i]), Table::kStride);
    }
    std::memcpy(dst, table.Entry(src[groups - 1]), Table::kUnit);
    dst += Table::kUnit;
  }
  if (rest > 0) std::memcpy(dst, table.Entry(src[groups]), rest * Out::kBytes);
}

// One channel of a mask layout: its value, shifted down, looked up as 8 bits (v * 255 / max,
// rounded). An absent channel reads as `absent`.
struct ChannelTable {
  unsigned shift = 0;
  std::uint32_t max = 0;
  std::vector<std::uint8_t> scale;

  ChannelTable(std::uint32_t mask, std::uint8_t absent) {
    if (mask == 0) {
      scale.assign(1, absent);
      return;
    }
    shift = static_cast<unsigned>(std::countr_zero(mask));
    max = mask >> shift;
    if (max > kMaxTabled) return;  // wide channels are scaled one by one
    scale.resize(std::size_t{max} + 1);
    for (std::uint32_t v = 0; v <= max; ++v) scale[v] = Scale(v);
  }
  bool Wide() const { return max > kMaxTabled; }
  std::uint8_t Scale(std::uint64_t v) const {
    return static_cast<std::uint8_t>((v * 255 * 2 + max) / (2 * std::uint64_t{max}));
  }
  std::uint32_t Compute(std::uint32_t pixel) const {
    if (max == 0) return scale[0];
    return Scale(pixel >> shift & max);
  }

  static constexpr std::uint32_t kMaxTabled = 0xFFFF;
};

struct MaskTables {
  ChannelTable red, green, blue, alpha;
  explicit MaskTables(const std::array<std::uint32_t, 4>& masks)
      : red(masks[0], 0), green(masks[1], 0), blue(masks[2], 0), alpha(masks[3], 255) {}
  bool Wide() const { return red.Wide() || green.Wide() || blue.Wide() || alpha.Wide(); }
};

template <unsigned kSourceBytes>
std::uint32_t LoadPixel(const std::uint8_t* p) {
  if constexpr (kSourceBytes == 2) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
  } else {
    return LoadLe32(p);
  }
}

// The tables, shifts and masks are copied into locals first: stores through the output bytes
// could otherwise alias them, and every pixel would read them again.
template <class Out, unsigned kSourceBytes>
void ExpandMasked(const std::uint8_t* src, std::uint8_t* dst, std::uint64_t width,
                  const MaskTables& t) {
  const std::uint8_t* const rScale = t.red.scale.data();
  const std::uint8_t* const gScale = t.green.scale.data();
  const std::uint8_t* const bScale = t.blue.scale.data();
  const std::uint8_t* const aScale = t.alpha.scale.data();
  const unsigned rShift = t.red.shift, gShift = t.green.shift, bShift = t.blue.shift,
                 aShift = t.alpha.shift;
  const std::uint32_t rMax = t.red.max, gMax = t.green.max, bMax = t.blue.max, aMax = t.alpha.max;
  auto argb = [&](const std::uint8_t* p) {
    const std::uint32_t v = LoadPixel<kSourceBytes>(p);
    return std::uint32_t{aScale[v >> aShift & aMax]} << 24 |
           std::uint32_t{rScale[v >> rShift & rMax]} << 16 |
           std::uint32_t{gScale[v >> gShift & gMax]} << 8 | bScale[v >> bShift & bMax];
  };
  for (std::uint64_t x = 1; x < width; ++x, src += kSourceBytes, dst += Out::kBytes) {
    Out::StoreWide(dst, argb(src));
  }
  Out::Store(dst, argb(src));
}

// Channels of more than 16 bits, too wide to tabulate.
template <class Out, unsigned kSourceBytes>
void ExpandWideMasked(const std::uint8_t* src, std::uint8_t* dst, std::uint64_t width,
                      const MaskTables& t) {
  for (std::uint64_t x = 0; x < width; ++x, src += kSourceBytes, dst += Out::kBytes) {
    const std::uint32_t v = LoadPixel<kSourceBytes>(src);
    Out::Store(dst, t.alpha.Compute(v) << 24 | t.red.Compute(v) << 16 | t.green.Compute(v) << 8 |
                        t.blue.Compute(v));
  }
}

void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  std::memcpy(p, bytes, 4);
}

// Blue, green, red bytes. Four pixels are three little-endian words.
template <class Out>
void Expand24(const std::uint8_t* src, std::uint8_t* dst, std::uint64_t width) {
  if constexpr (std::is_same_v<Out, BgrOut>) {
    std::memcpy(dst, src, width * 3);
  } else {
    std::uint64_t x = 0;
    for (; x + 4 <= width; x += 4, src += 12, dst += 4 * Out::kBytes) {
      const std::uint32_t w0 = LoadLe32(src);
      const std::uint32_t w1 = LoadLe32(src + 4);
      const std::uint32_t w2 = LoadLe32(src + 8);
      Out::Store(dst, kOpaqueBlack | w0);
      Out::Store(dst + 4, kOpaqueBlack | w0 >> 24 | w1 << 8);
      Out::Store(dst + 8, kOpaqueBlack | w1 >> 16 | w2 << 16);
      Out::Store(dst + 12, kOpaqueBlack | w2 >> 8);
    }
    for (; x < width; ++x, src += 3, dst += Out::kBytes) {
      Out::Store(dst, kOpaqueBlack | static_cast<std::uint32_t>(src[2]) << 16 |
                          static_cast<std::uint32_t>(src[1]) << 8 | src[0]);
    }
  }
}

// Blue, green, red and a spare byte, or alpha when the file says so. Into 3-byte pixels, four
// pixels become three little-endian words.
template <class Out, bool kAlpha>
void Expand32(const std::uint8_t* src, std::uint8_t* dst, std::uint64_t width) {
  std::uint64_t x = 0;
  if constexpr (std::is_same_v<Out, BgrOut>) {
    for (; x + 4 <= width; x += 4, src += 16, dst += 12) {
      const std::uint32_t p0 = LoadLe32(src) & 0xFFFFFF;
      const std::uint32_t p1 = LoadLe32(src + 4) & 0xFFFFFF;
      const std::uint32_t p2 = LoadLe32(src + 8) & 0xFFFFFF;
      const std::uint32_t p3 = LoadLe32(src + 12) & 0xFFFFFF;
      StoreLe32(dst, p0 | p1 << 24);
      StoreLe32(dst + 4, p1 >> 8 | p2 << 16);
      StoreLe32(dst + 8, p2 >> 16 | p3 << 8);
    }
    for (; x < width; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
  } else {
    for (; x < width; ++x, src += 4, dst += 4) {
      const std::uint32_t v = LoadLe32(src);
      Out::Store(dst, kAlpha ? v : (v | kOpaqueBlack));
    }
  }
}

bool IsPlain32(const std::array<std::uint32_t, 4>& masks) {
  return masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF &&
         (masks[3] == 0 || masks[3] == 0xFF000000);
}

// Calls expand(source row, output row) for every row, output rows from the top; a large picture
// in bands of rows side by side (framework/row_bands.h), each row's bytes written by one band.
template <class Out, class Expand>
void ForEachRow(const BmpLayout& layout, std::span<const std::uint8_t> file, std::uint8_t* out,
                Expand expand) {
  const auto height = static_cast<std::uint64_t>(layout.height);
  const std::uint64_t stride = layout.RowStride();
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(layout.width) * Out::kBytes;
  const std::uint8_t* pixels = file.data() + layout.pixelOffset;
  ForEachRowBand(height, height * rowBytes, [&](std::uint64_t begin, std::uint64_t end) {
    for (std::uint64_t y = begin; y < end; ++y) {
      expand(pixels + (layout.topDown ? y : height - 1 - y) * stride, out + y * rowBytes);
    }
  });
}

template <class Out>
void DecodeUncompressed(const BmpLayout& layout, std::span<const std::uint8_t> file,
                        std::uint8_t* out) {
  const auto width = static_cast<std::uint64_t>(layout.width);
  auto indexed = [&](auto table) {
    ForEachRow<Out>(layout, file, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
      ExpandIndexed(src, dst, width, table);
    });
  };
  auto masked = [&](auto sourceBytes) {
    constexpr unsigned kSourceBytes = decltype(sourceBytes)::value;
    const MaskTables tables(layout.masks);
    if (tables.Wide()) {
      ForEachRow<Out>(layout, file, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
        ExpandWideMasked<Out, kSourceBytes>(src, dst, width, tables);
      });
    } else {
      ForEachRow<Out>(layout, file, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
        ExpandMasked<Out, kSourceBytes>(src, dst, width, tables);
      });
    }
  };
  switch (layout.bitsPerPixel) {
    case 1:
      return indexed(GroupTable<Out, 8>(AllColours(layout)));
    case 2:
      return indexed(GroupTable<Out, 4>(AllColours(layout)));
    case 4:
      return indexed(GroupTable<Out, 2>(AllColours(layout)));
    case 8:
      return indexed(GroupTable<Out, 1>(AllColours(layout)));
    case 16:
      return masked(std::integral_constant<unsigned, 2>{});
    case 24:
      return ForEachRow<Out>(layout, file, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
        Expand24<Out>(src, dst, width);
      });
    default:  // 32
      if (!IsPlain32(layout.masks)) return masked(std::integral_constant<unsigned, 4>{});
      if (layout.masks[3] != 0) {
        return ForEachRow<Out>(layout, file, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
          Expand32<Out, true>(src, dst, width);
        });
      }
      return ForEachRow<Out>(layout, file, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
        Expand32<Out, false>(src, dst, width);
      });
  }
}

// RLE4 and RLE8. Runs and literal groups that would pass the right edge, deltas that jump past
// it, and anything below the last row are refused rather than clipped: such a stream is
// damaged, and guessing would show made-up pixels. Pixels the stream skips take colour-table
// entry 0; they are filled as the stream moves past them (its position only moves forward), so
// every output pixel is written once.
template <class Out>
void DecodeRle(const BmpLayout& layout, std::span<const std::uint8_t> file, std::uint8_t* out) {
  const auto width = static_cast<std::uint64_t>(layout.width);
  const auto height = static_cast<std::uint64_t>(layout.height);
  const std::uint64_t rowBytes = width * Out::kBytes;
  const bool rle4 = layout.coding == BmpCoding::kRle4;
  const Colours colours = AllColours(layout);
  const GroupTable<Out, 1> singles(colours);  // RLE8 indices, and the fill
  const GroupTable<Out, 2> pairs(colours);    // RLE4 index pairs
  using Singles = GroupTable<Out, 1>;
  using Pairs = GroupTable<Out, 2>;
  const std::uint8_t* fill = singles.Entry(0);

  std::uint64_t x = 0;
  std::uint64_t row = 0;  // counted from the bottom
  std::uint64_t filledRow = 0;
  std::uint64_t filledX = 0;  // every pixel before (filledX, filledRow) is written
  auto at = [&](std::uint64_t r, std::uint64_t column) {
    return out + (height - 1 - r) * rowBytes + column * Out::kBytes;
  };
  auto fillUpTo = [&](std::uint64_t r, std::uint64_t column) {
    for (; filledRow < r; ++filledRow, filledX = 0) {
      Repeat<Singles>(at(filledRow, filledX), width - filledX, fill);
    }
    if (filledRow < height && column > filledX) {
      Repeat<Singles>(at(filledRow, filledX), column - filledX, fill);
      filledX = column;
    }
  };
  auto painted = [&](std::uint64_t count) {
    x += count;
    filledX = x;
  };
  auto fits = [&](std::uint64_t count) { return row < height && count <= width - x; };

  const std::uint8_t* data = file.data();
  std::uint64_t pos = layout.pixelOffset;
  const std::uint64_t end = file.size();
  for (;;) {
    if (end - pos < 2) {
      // A stream that stops without its end code is complete only if every row was ended.
      if (pos == end && row == height) return fillUpTo(height, 0);
      ThrowInvalidBmp();
    }
    const std::uint32_t count = data[pos];
    const std::uint8_t value = data[pos + 1];
    pos += 2;
    if (count > 0) {  // a run of one index (RLE8) or two alternating indices (RLE4)
      if (!fits(count)) ThrowInvalidBmp();
      fillUpTo(row, x);
      if (rle4) {
        std::uint8_t* dst = Repeat<Pairs>(at(row, x), count / 2, pairs.Entry(value));
        if (count % 2 != 0) std::memcpy(dst, pairs.Entry(value), Out::kBytes);
      } else {
        Repeat<Singles>(at(row, x), count, singles.Entry(value));
      }
      painted(count);
    } else if (value == 0) {  // end of line
      if (row >= height) ThrowInvalidBmp();
      x = 0;
      ++row;
    } else if (value == 1) {  // end of bitmap
      return fillUpTo(height, 0);
    } else if (value == 2) {  // delta: move right and up
      if (end - pos < 2) ThrowInvalidBmp();
      const std::uint64_t dx = data[pos];
      const std::uint64_t dy = data[pos + 1];
      pos += 2;
      if (dx > width - x || dy > height - row) ThrowInvalidBmp();
      x += dx;
      row += dy;
    } else {  // a literal group of `value` indices, padded to a 16-bit boundary
      const std::uint64_t bytes = rle4 ? (value + 1u) / 2 : value;
      if (end - pos < bytes || !fits(value)) ThrowInvalidBmp();
      fillUpTo(row, x);
      if (rle4) {
        ExpandIndexed(data + pos, at(row, x), value, pairs);
      } else {
        ExpandIndexed(data + pos, at(row, x), value, singles);
      }
      painted(value);
      pos = std::min(end, pos + bytes + bytes % 2);
    }
  }
}

template <class Out>
void Decode(const BmpLayout& layout, std::span<const std::uint8_t> file, std::uint8_t* out) {
  if (layout.Rle()) {
    DecodeRle<Out>(layout, file, out);
  } else {
    DecodeUncompressed<Out>(layout, file, out);
  }
}

}  // namespace

void BmpReader::DecodeArgb(std::uint32_t* pixels) const {
  Decode<ArgbOut>(layout_, file_, reinterpret_cast<std::uint8_t*>(pixels));
}

void BmpReader::DecodeBgr(std::uint8_t* pixels) const { Decode<BgrOut>(layout_, file_, pixels); }

DecodedBmp DecodeBmp(std::span<const std::uint8_t> file) {
  const BmpReader reader(file);
  DecodedBmp result;
  result.width = reader.Width();
  result.height = reader.Height();
  result.bitsPerPixel = reader.BitsPerPixel();
  const std::size_t count =
      static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height);
  result.pixels.reserve(count);  // allocated, not touched yet
  AdviseLargePixelBuffer(result.pixels.data(), count * sizeof(std::uint32_t));
  result.pixels.resize(count);
  reader.DecodeArgb(result.pixels.data());
  return result;
}

}  // namespace quenbrel
