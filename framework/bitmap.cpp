// TBitmap keeps its picture as 24-bit rows from the top; every copy between bitmaps goes through
// CopyRect, whose clipping is done in 64-bit arithmetic so that no int argument can overflow.
#include "framework/bitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "framework/bmp_decoder.h"
#include "framework/exception.h"
#include "framework/limits.h"
#include "platform/files.h"

namespace quenbrel {
namespace {

constexpr std::size_t kBytesPerPixel = 3;

TPixelFormat FormatForDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return TPixelFormat::pf1bit;
    case 2:  // no 2-bit format: the nearest that holds it
    case 4:
      return TPixelFormat::pf4bit;
    case 8:
      return TPixelFormat::pf8bit;
    case 16:
      return TPixelFormat::pf16bit;
    case 24:
      return TPixelFormat::pf24bit;
    case 32:
      return TPixelFormat::pf32bit;
    default:
      return TPixelFormat::pfDevice;
  }
}

// The whole skin file, refused before it is read beyond the largest skin the limits accept: a
// FIFO, a device or a folder cannot be opened, a larger file is no skin.
std::unique_ptr<const files::WholeFile> OpenSkinFile(const std::string& path) {
  std::unique_ptr<const files::WholeFile> bytes;
  std::string reason;
  switch (files::OpenWholeFile(path, bytes, limits::kMaxSkinFileBytes, &reason)) {
    case files::ReadResult::kRead:
      return bytes;
    case files::ReadResult::kTooLarge:
      throw EInvalidGraphic("Bitmap image is not valid", "it " + reason + ", more than any skin");
    case files::ReadResult::kNotRegular:
      throw EFOpenError("Cannot open file \"" + path + "\". It " + reason);
    case files::ReadResult::kMissing:
    case files::ReadResult::kFailed:
      break;
  }
  throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

std::size_t PixelIndex(int x, int y, int width) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(x)) *
         kBytesPerPixel;
}

// The overlap of [start, start + length) with [0, limit), as offsets into the first range.
struct Span64 {
  std::int64_t begin;
  std::int64_t end;
};
Span64 ClipAxis(std::int64_t srcStart, std::int64_t srcLimit, std::int64_t dstStart,
                std::int64_t dstLimit, std::int64_t length) {
  const std::int64_t begin = std::max({std::int64_t{0}, -srcStart, -dstStart});
  const std::int64_t end = std::min({length, srcLimit - srcStart, dstLimit - dstStart});
  return {begin, end};
}

}  // namespace

void TBitmap::SetWidth(int width) { SetSize(width, height_); }
void TBitmap::SetHeight(int height) { SetSize(width_, height); }

void TBitmap::SetSize(int width, int height) { Resize(width, height, 0); }

void TBitmap::Resize(int width, int height, std::uint32_t fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
  PixelBuffer resized(rowBytes * static_cast<std::size_t>(height));
  const int keepWidth = std::min(width, width_);
  const int keepHeight = std::min(height, height_);
  const std::size_t keptBytes = static_cast<std::size_t>(keepWidth) * kBytesPerPixel;
  // One row of the fill colour, copied wherever new pixels go (its bytes are what a pixel loop
  // would store, for the price of a copy).
  std::vector<std::uint8_t> fillRow;
  if (rowBytes > 0 && (keptBytes < rowBytes || keepHeight < height)) {
    fillRow.resize(rowBytes);
    const std::uint8_t bgr[kBytesPerPixel] = {static_cast<std::uint8_t>(fill & 0xFF),
                                              static_cast<std::uint8_t>((fill >> 8) & 0xFF),
                                              static_cast<std::uint8_t>((fill >> 16) & 0xFF)};
    std::memcpy(fillRow.data(), bgr, kBytesPerPixel);
    for (std::size_t done = kBytesPerPixel; done < rowBytes; done *= 2)
      std::memcpy(fillRow.data() + done, fillRow.data(), std::min(done, rowBytes - done));
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = resized.data() + PixelIndex(0, y, width);
    const std::size_t kept = y < keepHeight ? keptBytes : 0;
    // No bytes to copy when either width is 0 (an empty buffer's data() is null).
    if (kept > 0) std::memcpy(row, bgr_.data() + PixelIndex(0, y, width_), kept);
    if (kept < rowBytes) std::memcpy(row + kept, fillRow.data(), rowBytes - kept);
  }
  bgr_ = std::move(resized);
  width_ = width;
  height_ = height;
}

void TBitmap::LoadFromFile(const std::string& path) { LoadFromWholeFile(*OpenSkinFile(path)); }

void TBitmap::LoadFromWholeFile(const files::WholeFile& file) {
  // Decoded straight from the file's bytes, and kept only if they held still meanwhile.
  const auto changed = [] {
    return EInvalidGraphic("Bitmap image is not valid", "the file changed while it was read");
  };
  TBitmap loaded;
  try {
    loaded.LoadFromBytes(file.Bytes());
  } catch (const EInvalidGraphic&) {
    if (!file.Intact()) throw changed();
    throw;
  }
  if (!file.Intact()) throw changed();
  *this = std::move(loaded);
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> file) {
  const BmpReader reader(file);
  // Every byte is written by the decoder, so the rows are not cleared first.
  PixelBuffer bgr(static_cast<std::size_t>(reader.Width()) *
                  static_cast<std::size_t>(reader.Height()) * kBytesPerPixel);
  reader.DecodeBgr(bgr.data());
  bgr_ = std::move(bgr);
  width_ = reader.Width();
  height_ = reader.Height();
  pixelFormat_ = FormatForDepth(reader.BitsPerPixel());
}

std::uint8_t* TBitmap::ScanLine(int y) {
  return const_cast<std::uint8_t*>(std::as_const(*this).ScanLine(y));
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= height_) throw EInvalidGraphic("Scan line index out of range");
  return bgr_.data() + PixelIndex(0, y, width_);
}

std::uint32_t TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const std::uint8_t* p = bgr_.data() + PixelIndex(x, y, width_);
  return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

void TBitmap::SetPixel(int x, int y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = bgr_.data() + PixelIndex(x, y, width_);
  p[0] = static_cast<std::uint8_t>(rgb);
  p[1] = static_cast<std::uint8_t>(rgb >> 8);
  p[2] = static_cast<std::uint8_t>(rgb >> 16);
}

void TBitmap::Draw(int x, int y, const TBitmap& src) {
  CopyRect(*this, x, y, src, 0, 0, src.Width(), src.Height());
}

void CopyRect(TBitmap& dst, int dx, int dy, const TBitmap& src, int sx, int sy, int width,
              int height) {
  if (width <= 0 || height <= 0) return;
  const Span64 cols = ClipAxis(sx, src.Width(), dx, dst.Width(), width);
  const Span64 rows = ClipAxis(sy, src.Height(), dy, dst.Height(), height);
  if (cols.begin >= cols.end || rows.begin >= rows.end) return;

  // Every value below lies inside one of the two bitmaps, so it fits an int.
  const auto bytes = static_cast<std::size_t>(cols.end - cols.begin) * kBytesPerPixel;
  const int srcX = static_cast<int>(sx + cols.begin);
  const int dstX = static_cast<int>(dx + cols.begin);
  // Copying within one bitmap: walk the rows so that no source row is overwritten before it is
  // read (memmove covers the overlap inside a row).
  const bool upward = &dst == &src && dy > sy;
  const std::int64_t count = rows.end - rows.begin;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t r = rows.begin + (upward ? count - 1 - i : i);
    const std::uint8_t* from = src.ScanLine(static_cast<int>(sy + r)) + srcX * kBytesPerPixel;
    std::uint8_t* to = dst.ScanLine(static_cast<int>(dy + r)) + dstX * kBytesPerPixel;
    std::memmove(to, from, bytes);
  }
}

}  // namespace quenbrel
