#include "resources/program_icon.h"

#include "framework/bmp_decoder.h"
#include "resources/builtin_skins.h"

namespace quenbrel {
namespace {

constexpr int kSide = 16;
constexpr std::uint32_t kTransparent = 0x00000000u;
constexpr std::uint32_t kKnobKey = 0xFFFF00FFu;  // fuchsia, keyed out of the knob
constexpr std::uint32_t kOpaque = 0xFF000000u;

// The small picture, rows from the top, 0xAARRGGBB.
std::vector<std::uint32_t> SmallPicture() {
  const DecodedBmp track = DecodeBmp(CompiledInSkinBmp(kTrackSkinResource));
  const DecodedBmp knob = DecodeBmp(CompiledInSkinBmp(kKnobSkinResource));
  const int trackHeight = track.height / 2;  // the empty half on top of the filled one
  const int knobWidth = knob.width / 2;      // the idle half left of the pressed one
  std::vector<std::uint32_t> picture(kSide * kSide, kTransparent);
  // The track's middle columns, centred in the square; the knob stands in the middle.
  const int sourceLeft = (track.width - kSide) / 2;
  const int top = (kSide - trackHeight) / 2;
  const int knobLeft = (kSide - knobWidth) / 2;
  const int knobTop = top + (trackHeight - knob.height) / 2;
  for (int y = 0; y < trackHeight && top + y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int sourceRow = x < knobLeft ? trackHeight + y : y;
      picture[(top + y) * kSide + x] = track.pixels[sourceRow * track.width + sourceLeft + x];
    }
  }
  for (int y = 0; y < knob.height; ++y) {
    for (int x = 0; x < knobWidth; ++x) {
      const std::uint32_t pixel = knob.pixels[y * knob.width + x];
      if ((pixel | kOpaque) == kKnobKey) continue;
      picture[(knobTop + y) * kSide + knobLeft + x] = pixel;
    }
  }
  for (std::uint32_t& pixel : picture) {
    if (pixel != kTransparent) pixel |= kOpaque;
  }
  return picture;
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One image of the icon file: a bitmap header of twice the height (colour rows, then mask
// rows), the 32-bit colour rows from the bottom, and the mask (1 = transparent) from the bottom.
std::vector<std::uint8_t> IconImage(const std::vector<std::uint32_t>& small, int scale) {
  const int side = kSide * scale;
  const int maskStride = ((side + 31) / 32) * 4;
  std::vector<std::uint8_t> image;
  PutLittleEndian(image, 40, 4);  // biSize
  PutLittleEndian(image, static_cast<std::uint32_t>(side), 4);
  PutLittleEndian(image, static_cast<std::uint32_t>(side * 2), 4);
  PutLittleEndian(image, 1, 2);   // planes
  PutLittleEndian(image, 32, 2);  // bits per pixel
  PutLittleEndian(image, 0, 4);   // BI_RGB
  PutLittleEndian(image, static_cast<std::uint32_t>(side * side * 4 + maskStride * side), 4);
  for (int i = 0; i < 4; ++i) PutLittleEndian(image, 0, 4);  // resolution, colours
  auto at = [&](int x, int y) { return small[(y / scale) * kSide + x / scale]; };
  for (int y = side - 1; y >= 0; --y) {
    for (int x = 0; x < side; ++x) PutLittleEndian(image, at(x, y), 4);  // B, G, R, A
  }
  for (int y = side - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(maskStride), 0);
    for (int x = 0; x < side; ++x) {
      if (at(x, y) == kTransparent) row[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
    }
    image.insert(image.end(), row.begin(), row.end());
  }
  return image;
}

}  // namespace

std::vector<std::uint8_t> ProgramIconFile() {
  const std::vector<std::uint32_t> small = SmallPicture();
  const std::vector<std::vector<std::uint8_t>> images = {IconImage(small, 1), IconImage(small, 2)};
  std::vector<std::uint8_t> file;
  PutLittleEndian(file, 0, 2);  // reserved
  PutLittleEndian(file, 1, 2);  // an icon
  PutLittleEndian(file, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int side = kSide * (i == 0 ? 1 : 2);
    file.push_back(static_cast<std::uint8_t>(side));
    file.push_back(static_cast<std::uint8_t>(side));
    file.push_back(0);  // no colour table
    file.push_back(0);
    PutLittleEndian(file, 1, 2);   // planes
    PutLittleEndian(file, 32, 2);  // bits per pixel
    PutLittleEndian(file, static_cast<std::uint32_t>(images[i].size()), 4);
    PutLittleEndian(file, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  return file;
}

}  // namespace quenbrel
