/*
 * Turns a picture into the bytes of a 24-bit bitmap file in memory and, for the save functions,
 * writes those bytes to disk. Both picture types go through one encoder, which asks a callback for
 * each pixel, so the layout of the file is decided in a single place. The headers are appended
 * field by field in file order, then the rows, so the order of the calls is the format itself.
 * Failures at either stage are thrown as Exception.
 */
#include "framework/bmp_encoder.h"

#include <functional>
#include <limits>

#include "framework/exception.h"
#include "platform/files.h"

namespace quenbrel {
namespace {

// Serves as the pixel data offset too, since no masks or colour table come between the headers and
// the rows.
constexpr std::uint32_t kHeadersSize = 14 + 40;

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, which with PutU16 gives little-endian order on any host: 54 becomes 36 00 00 00
// in hex.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// `rgbAt(x, y)` gives 0x00RRGGBB of the pixel at column x, row y from the top.
std::vector<std::uint8_t> Encode(int width, int height,
                                 const std::function<std::uint32_t(int, int)>& rgbAt) {
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16, width 4 needs
  // 12 and takes 12.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
  const std::uint64_t imageSize = stride * static_cast<std::uint64_t>(height);
  // The file size field has 32 bits and counts the headers too, so the limit is lowered by their
  // size.
  if (imageSize > std::numeric_limits<std::uint32_t>::max() - kHeadersSize) {
    throw Exception("Picture too large for a bitmap file");
  }
  std::vector<std::uint8_t> out;
  out.reserve(kHeadersSize + imageSize);
  // File header.
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<std::uint32_t>(kHeadersSize + imageSize));  // file size
  PutU32(out, 0);                                                     // reserved
  PutU32(out, kHeadersSize);                                          // pixel data offset
  // Info header.
  PutU32(out, 40);                                     // header size
  PutU32(out, static_cast<std::uint32_t>(width));      // width
  PutU32(out, static_cast<std::uint32_t>(height));     // height, positive: bottom-up
  PutU16(out, 1);                                      // planes
  PutU16(out, 24);                                     // bits per pixel
  PutU32(out, 0);                                      // compression: none
  PutU32(out, static_cast<std::uint32_t>(imageSize));  // image size
  PutU32(out, 2835);                                   // horizontal density, 72 dpi
  PutU32(out, 2835);                                   // vertical density
  PutU32(out, 0);                                      // colours used
  PutU32(out, 0);                                      // important colours
  const std::size_t padding =
      static_cast<std::size_t>(stride - static_cast<std::uint64_t>(width) * 3);
  // Starts at the picture's last row, because the positive height in the header declares bottom-up
  // rows.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = rgbAt(x, y);
      out.push_back(static_cast<std::uint8_t>(rgb));        // blue
      out.push_back(static_cast<std::uint8_t>(rgb >> 8));   // green
      out.push_back(static_cast<std::uint8_t>(rgb >> 16));  // red
    }
    out.insert(out.end(), padding, 0);
  }
  return out;
}

[[noreturn]] void CannotCreate(const std::string& path, const std::string& reason) {
  throw Exception("Cannot create file \"" + path + "\". " + reason);
}

void SaveBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string reason;
  if (!files::ReplaceFileAtomically(
          path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &reason))
    CannotCreate(path, reason);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const TBitmap& bitmap) {
  return Encode(bitmap.Width(), bitmap.Height(), [&](int x, int y) { return bitmap.Pixel(x, y); });
}

std::vector<std::uint8_t> EncodeBmp(const Framebuffer& face) {
  // A negative side counts as 0, so it can't turn into a huge size_t in the check below.
  const int width = face.width > 0 ? face.width : 0;
  const int height = face.height > 0 ? face.height : 0;
  if (face.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw Exception("Framebuffer pixels do not match its size");
  }
  return Encode(width, height, [&](int x, int y) { return face.At(x, y) & 0x00FFFFFFu; });
}

void SaveBmpFile(const std::string& path, const TBitmap& bitmap) {
  // Encoding finishes before the file is touched, so a picture that is refused leaves `path` as it
  // was.
  SaveBytes(path, EncodeBmp(bitmap));
}

void SaveBmpFile(const std::string& path, const Framebuffer& face) {
  SaveBytes(path, EncodeBmp(face));
}

}  // namespace quenbrel
