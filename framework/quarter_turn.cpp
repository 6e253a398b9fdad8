// A tile is read row by row from the source and written column by column into a small buffer
// that stays in the first-level cache, then copied out row by row into the target. Both the
// source and the target are so touched only in whole runs along their rows: walking either one
// down a column would, with rows a power of two of pages apart, put every row of a tile into the
// same few cache sets. Those same-set rows are also too many streams for the hardware to
// prefetch, so each source row's run is asked for a few rows ahead; and a picture larger than
// the caches is written out past them (non-temporal stores), as a large copy is, so that the
// target's lines are not first read from memory only to be overwritten.
#include "framework/quarter_turn.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quenbrel {
namespace {

constexpr std::size_t kBytesPerPixel = 3;
// Tiles of 128 source rows by 32 columns: the buffer is 12 KB, and each source row gives a
// tile 96 bytes, one and a half cache lines, so that a tile's rows do not crowd the cache sets.
constexpr std::size_t kTileRows = 128;
constexpr std::size_t kTileColumns = 32;
// A buffer row has room for a 4-byte store at its last pixel.
constexpr std::size_t kBufferStride = kTileRows * kBytesPerPixel + 4;
// How many source rows ahead a run is asked for: far enough to hide the memory's latency, near
// enough that it is still in the first-level cache when its turn comes.
constexpr std::size_t kPrefetchRows = 8;
// Pictures from this size on are larger than the caches keep: their target is streamed out.
constexpr std::size_t kStreamedBytes = std::size_t{8} << 20;

void Prefetch([[maybe_unused]] const std::uint8_t* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at);
#endif
}

// A buffer row out into the target. Streamed stores need 16-byte aligned targets; others, and
// builds without SSE2, copy.
void RowOut(std::uint8_t* target, const std::uint8_t* row, std::size_t bytes,
            [[maybe_unused]] bool streamed) {
#if defined(__SSE2__)
  if (streamed && reinterpret_cast<std::uintptr_t>(target) % 16 == 0) {
    std::size_t k = 0;
    for (; k + 16 <= bytes; k += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(target + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k)));
    }
    if (k < bytes) std::memcpy(target + k, row + k, bytes - k);
    return;
  }
#endif
  std::memcpy(target, row, bytes);
}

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
  const bool streamed = height * columns * kBytesPerPixel >= kStreamedBytes;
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
        // The run kPrefetchRows below, or near the tile's end the first runs of the next tile:
        // its first and its last byte, since a run may span three cache lines.
        if (i + kPrefetchRows < rows) {
          const std::uint8_t* ahead = sourceRows[i0 + i + kPrefetchRows] + j0 * kBytesPerPixel;
          Prefetch(ahead);
          Prefetch(ahead + count * kBytesPerPixel - 1);
        } else if (j0 + kTileColumns < columns && i + kPrefetchRows < 2 * rows) {
          const std::size_t next = std::min(columns - j0 - kTileColumns, kTileColumns);
          const std::uint8_t* ahead =
              sourceRows[i0 + i + kPrefetchRows - rows] + (j0 + kTileColumns) * kBytesPerPixel;
          Prefetch(ahead);
          Prefetch(ahead + next * kBytesPerPixel - 1);
        }
        if (count == kTileColumns) {
          ColumnsIntoBuffer(source, lastRow + i * kBytesPerPixel, kTileColumns);
        } else {
          ColumnsIntoBuffer(source, lastRow + i * kBytesPerPixel, count);
        }
      }
      std::uint8_t* const* target = targetRows.data() + (columns - count - j0);
      for (std::size_t r = 0; r < count; ++r) {
        RowOut(target[r] + i0 * kBytesPerPixel, buffer + r * kBufferStride, rows * kBytesPerPixel,
               streamed);
      }
    }
  }
#if defined(__SSE2__)
  // Streamed stores are weakly ordered: they are all done before the turned picture is used.
  if (streamed) _mm_sfence();
#endif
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
