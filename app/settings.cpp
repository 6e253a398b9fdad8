/*
 * Fills the settings and skin records that the caller owns, and writes back only the window's
 * offsets. MetricsOf joins both records into the numbers the slider geometry works on, so it needs
 * a finished load. Each function that touches the settings file builds its own TIniFile from the
 * folder, and nothing is kept here between calls.
 */
#include "app/settings.h"

#include "framework/ini_file.h"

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
    // With sx1=96 and sx2=2 the track length is -94, so a higher volume gives a smaller offset,
    // and IsOnTrack finds no point that is both at least 96 and at most 2.
    notices.push_back("sx1=" + std::to_string(settings.sx1) +
                      " lies past sx2=" + std::to_string(settings.sx2) +
                      ": the knob runs backwards, and presses and drags on the track set no "
                      "volume");
  }
  return notices;
}

void LoadSettings(const std::string& folder, Settings& settings, SkinBitmaps& skins,
                  TControl& window, const DamageReport& report) {
  const TIniFile ini(SettingsFilePath(folder));
  LoadSkins(skins, folder, report);
  settings.orientation = ini.ReadInteger(kSettingsSection, "orientation", 0);
  // Turned before anyone takes metrics, so MetricsOf sees the turned sizes: a track image of 100
  // by 40 is held as 40 by 100. Values other than 1 turn the skins too, which is what WindowSize
  // and KnobSize expect of them.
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

std::optional<std::string> SettingsFileLeftAsItIs(const std::string& folder) {
  const TIniFile ini(SettingsFilePath(folder));
  const std::optional<std::string> reason = ini.LeftAsItIs();
  if (!reason) return std::nullopt;
  return ini.FileName() + " " + *reason + ": its settings are not read and it is left as it is";
}

void SaveSettings(const std::string& folder, Point offsets) {
  TIniFile(SettingsFilePath(folder))
      .WriteIntegers(kSettingsSection, {{"xf", offsets.x}, {"yf", offsets.y}});
}

}  // namespace quenbrel
