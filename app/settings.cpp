#include "app/settings.h"

#include <filesystem>
#include <system_error>

#include "framework/exception.h"
#include "framework/ini_file.h"
#include "resources/builtin_skins.h"

namespace quenbrel {

std::string SettingsFilePath(const std::string& folder) { return folder + kSettingsFileName; }

SliderMetrics MetricsOf(const Settings& settings, const SkinBitmaps& skins) {
  SliderMetrics metrics;
  metrics.orientation = settings.orientation;
  metrics.sy = settings.sy;
  metrics.sx1 = settings.sx1;
  metrics.sx2 = settings.sx2;
  metrics.backWidth = skins.BackBitmap.Width();
  metrics.backHeight = skins.BackBitmap.Height();
  metrics.sliderWidth = skins.SliderBitmap.Width();
  metrics.sliderHeight = skins.SliderBitmap.Height();
  return metrics;
}

std::vector<std::string> SettingsNotices(const Settings& settings) {
  std::vector<std::string> notices;
  if (settings.orientation != 0 && settings.orientation != 1) {
    notices.push_back("orientation=" + std::to_string(settings.orientation) +
                      " shows no slider (0 is horizontal, 1 vertical): the window shows only its "
                      "face, and presses and the wheel do nothing");
  } else if (settings.sx1 > settings.sx2) {
    notices.push_back("sx1=" + std::to_string(settings.sx1) +
                      " lies past sx2=" + std::to_string(settings.sx2) +
                      ": the knob runs backwards, and presses and drags on the track set no "
                      "volume");
  }
  return notices;
}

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

void LoadSettings(const std::string& folder, Settings& settings, SkinBitmaps& skins,
                  TControl& window, const DamageReport& report) {
  const TIniFile ini(SettingsFilePath(folder));
  LoadSkinOrBuiltIn(skins.BackBitmap, folder + kBackSkinFileName, kTrackSkinResource, report);
  LoadSkinOrBuiltIn(skins.SliderBitmap, folder + kSliderSkinFileName, kKnobSkinResource, report);
  settings.orientation = ini.ReadInteger(kSettingsSection, "orientation", 0);
  if (settings.orientation != 0) RotateSkins(skins);
  settings.alignf = ini.ReadInteger(kSettingsSection, "alignf", 0);
  settings.xf = ini.ReadInteger(kSettingsSection, "xf", 40);
  settings.yf = ini.ReadInteger(kSettingsSection, "yf", 40);
  settings.sy = ini.ReadInteger(kSettingsSection, "sy", 2);
  settings.sx1 = ini.ReadInteger(kSettingsSection, "sx1", 2);
  settings.sx2 = ini.ReadInteger(kSettingsSection, "sx2", 96);
  window.SetLeft(settings.xf);
  window.SetTop(settings.yf);
}

void SaveSettings(const std::string& folder, Point offsets) {
  TIniFile(SettingsFilePath(folder))
      .WriteIntegers(kSettingsSection, {{"xf", offsets.x}, {"yf", offsets.y}});
}

}  // namespace quenbrel
