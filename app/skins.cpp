#include "app/skins.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "resources/builtin_skins.h"

namespace quenbrel {

namespace {

// A file, not a folder, of that name exists.
bool FileExists(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

void LoadSkin(TBitmap& bitmap, const std::string& path, int resource) {
  if (FileExists(path)) {
    bitmap.LoadFromFile(path);
  } else {
    bitmap.LoadFromBytes(BuiltinSkinBmp(resource));
  }
}

}  // namespace

void LoadSkins(SkinBitmaps& skins, const std::string& folder) {
  LoadSkin(skins.BackBitmap, folder + kBackSkinFileName, kTrackSkinResource);
  LoadSkin(skins.SliderBitmap, folder + kSliderSkinFileName, kKnobSkinResource);
}

void RotateQuarterTurn(TBitmap& bitmap) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  TBitmap turned;
  turned.SetPixelFormat(TPixelFormat::pf24bit);
  turned.SetWidth(height);
  turned.SetHeight(width);
  for (int i = 0; i < height; ++i) {
    const std::uint8_t* source = bitmap.ScanLine(i);
    for (int j = 0; j < width; ++j) {
      std::uint8_t* target = turned.ScanLine(width - 1 - j) + static_cast<std::size_t>(i) * 3;
      std::memcpy(target, source + static_cast<std::size_t>(j) * 3, 3);
    }
  }
  // Both sides at once: width first, then height, would hold a picture of the new width and the
  // old height in between (16384 x 16384 for a 256 x 16384 skin).
  bitmap.SetSize(turned.Width(), turned.Height());
  bitmap.Draw(0, 0, turned);
}

void RotateSkins(SkinBitmaps& skins) {
  // Both are converted first, then each is turned.
  skins.BackBitmap.SetPixelFormat(TPixelFormat::pf24bit);
  skins.SliderBitmap.SetPixelFormat(TPixelFormat::pf24bit);
  RotateQuarterTurn(skins.BackBitmap);
  RotateQuarterTurn(skins.SliderBitmap);
}

}  // namespace quenbrel
