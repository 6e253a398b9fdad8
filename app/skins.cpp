#include "app/skins.h"

#include <filesystem>
#include <system_error>

#include "framework/exception.h"
#include "framework/quarter_turn.h"
#include "platform/diagnostics.h"
#include "resources/builtin_skins.h"

namespace quenbrel {

namespace {

// A file, not a folder, of that name exists.
bool FileExists(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// What was wrong with a skin file, in words, for the log.
std::string ReasonOf(const std::exception& error) {
  if (const auto* graphic = dynamic_cast<const EInvalidGraphic*>(&error);
      graphic != nullptr && !graphic->Detail().empty())
    return graphic->Detail();
  return error.what();
}

// A skin file that cannot be used, whatever the reason (a damaged picture, a file that is no
// regular file or is too large, memory the machine cannot give): named with its reason in the
// log, and handed to report as the damaged skin it is, with the bitmap's own error.
void ReportUnusableSkin(const std::string& path, const std::exception& error,
                        const DamageReport& report) {
  diagnostics::WriteLine("quenbrel: the skin file " + path + " cannot be used (" + ReasonOf(error) +
                         "); the built-in skin takes its place");
  if (dynamic_cast<const Exception*>(&error) != nullptr) {
    report(error);
  } else {
    report(EInvalidGraphic("Bitmap image is not valid", error.what()));
  }
}

void LoadSkinOrBuiltIn(TBitmap& bitmap, const std::string& path, int resource,
                       const DamageReport& report) {
  if (FileExists(path)) {
    try {
      bitmap.LoadFromFile(path);
      return;
    } catch (const std::exception& unusable) {
      if (!report) throw;
      ReportUnusableSkin(path, unusable, report);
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
