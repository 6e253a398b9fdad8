// A tile is read row by row from the source and written column by column into a small buffer
// that stays in the first-level cache, then copied out row by row into the target. Both the
// source and the target are so touched only in whole runs along their rows: walking either one
// down a column would, with rows a power of two of pages apart, put every row of a tile into the
// same few cache sets.
#include "framework/quarter_turn.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace quenbrel {
namespace {

constexpr std::size_t kBytesPerPixel = 3;
// Tiles of 128 source rows by 32 columns: the buffer is 12 KB, and each source row gives a
// tile 96 bytes, one and a half cache lines, so that a tile's rows do not crowd the cache sets.
constexpr std::size_t kTileRows = 128;
constexpr std::size_t kTileColumns = 32;
// A buffer row has room for a 4-byte store at its last pixel.
constexpr std::size_t kBufferStride = kTileRows * kBytesPerPixel + 4;

// `count` pixels of one source row into one column of the buffer, from its last row upwards.
// Four bytes at a time but for the last pixel, which may end the source. Inlined with the
// count of a whole tile, the loop is unrolled.
inline void ColumnsIntoBuffer(const std::uint8_t* source, std::uint8_t* into, std::size_t count) {
  for (std::size_t j = 1; j < count; ++j, source += kBytesPerPixel, into -= kBufferStride) {
    std::memcpy(into, source, 4);
  }
  std::memcpy(into, source, kBytesPerPixel);
}

}  // namespace

void TurnRowsQuarterAnticlockwise(std::span<const std::uint8_t* const> sourceRows,
                                  std::span<std::uint8_t* const> targetRows, int width) {
  const std::size_t height = sourceRows.size();
  const auto columns = static_cast<std::size_t>(std::max(width, 0));
  alignas(64) std::uint8_t buffer[kTileColumns * kBufferStride];
  for (std::size_t i0 = 0; i0 < height; i0 += kTileRows) {
    const std::size_t rows = std::min(height - i0, kTileRows);
    for (std::size_t j0 = 0; j0 < columns; j0 += kTileColumns) {
      const std::size_t count = std::min(columns - j0, kTileColumns);
      // Buffer row r holds source column j0 + count - 1 - r, that is target row
      // columns - count - j0 + r.
      std::uint8_t* lastRow = buffer + (count - 1) * kBufferStride;
      for (std::size_t i = 0; i < rows; ++i) {
        const std::uint8_t* source = sourceRows[i0 + i] + j0 * kBytesPerPixel;
        if (count == kTileColumns) {
          ColumnsIntoBuffer(source, lastRow + i * kBytesPerPixel, kTileColumns);
        } else {
          ColumnsIntoBuffer(source, lastRow + i * kBytesPerPixel, count);
        }
      }
      std::uint8_t* const* target = targetRows.data() + (columns - count - j0);
      for (std::size_t r = 0; r < count; ++r) {
        std::memcpy(target[r] + i0 * kBytesPerPixel, buffer + r * kBufferStride,
                    rows * kBytesPerPixel);
      }
    }
  }
}

void TurnQuarterAnticlockwise(TBitmap& bitmap) {
  const int width = bitmap.width_;
  const int height = bitmap.height_;
  // Every byte of the turned picture is written, so its rows are not cleared first.
  PixelBuffer turned(bitmap.bgr_.size());
  std::vector<const std::uint8_t*> sourceRows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) sourceRows[static_cast<std::size_t>(y)] = bitmap.ScanLine(y);
  std::vector<std::uint8_t*> targetRows(static_cast<std::size_t>(width));
  for (std::size_t y = 0; y < targetRows.size(); ++y) {
    targetRows[y] = turned.data() + y * static_cast<std::size_t>(height) * kBytesPerPixel;
  }
  TurnRowsQuarterAnticlockwise(sourceRows, targetRows, width);
  bitmap.bgr_ = std::move(turned);
  bitmap.width_ = height;
  bitmap.height_ = width;
  bitmap.pixelFormat_ = TPixelFormat::pf24bit;
}

}  // namespace quenbrel
