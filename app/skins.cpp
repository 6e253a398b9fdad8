#include "app/skins.h"

#include <filesystem>
#include <system_error>

#include "framework/exception.h"
#include "framework/quarter_turn.h"
#include "resources/builtin_skins.h"

namespace quenbrel {

namespace {

// A file, not a folder, of that name exists.
bool FileExists(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

void LoadSkinOrBuiltIn(TBitmap& bitmap, const std::string& path, int resource,
                       const DamageReport& report) {
  if (FileExists(path)) {
    try {
      bitmap.LoadFromFile(path);
      return;
    } catch (const Exception& damaged) {
      if (!report) throw;
      report(damaged);
    }
  }
  bitmap.LoadFromBytes(BuiltinSkinBmp(resource));
}

}  // namespace

void LoadSkins(SkinBitmaps& skins, const std::string& folder, const DamageReport& report) {
  LoadSkinOrBuiltIn(skins.BackBitmap, folder + kBackSkinFileName, kTrackSkinResource, report);
  LoadSkinOrBuiltIn(skins.SliderBitmap, folder + kSliderSkinFileName, kKnobSkinResource, report);
}

void RotateQuarterTurn(TBitmap& bitmap) { TurnQuarterAnticlockwise(bitmap); }

void RotateSkins(SkinBitmaps& skins) {
  // Both are converted first, then each is turned.
  skins.BackBitmap.SetPixelFormat(TPixelFormat::pf24bit);
  skins.SliderBitmap.SetPixelFormat(TPixelFormat::pf24bit);
  RotateQuarterTurn(skins.BackBitmap);
  RotateQuarterTurn(skins.SliderBitmap);
}

}  // namespace quenbrel
