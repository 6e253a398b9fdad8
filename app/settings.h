// The plug-in's settings file, "quenbrel.ini" beside the executable, section "plugin": read once
// while the window is created, interleaved with the loading of the skins, and "xf" and "yf"
// written back when the window is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/anchoring.h"
#include "app/skins.h"
#include "app/slider_geometry.h"
#include "framework/control.h"
#include "platform/geometry.h"

namespace quenbrel {

inline constexpr const char* kSettingsFileName = "quenbrel.ini";
inline constexpr const char* kSettingsSection = "plugin";

// One signed 32-bit value per key. A record that has not been read holds 0 everywhere: the
// defaults (orientation 0, alignf 0, xf 40, yf 40, sy 2, sx1 2, sx2 96) come only from the reads,
// so a load that stops early leaves the keys it did not reach at 0.
struct Settings {
  std::int32_t orientation = 0;
  std::int32_t alignf = 0;
  std::int32_t xf = 0;
  std::int32_t yf = 0;
  std::int32_t sy = 0;
  std::int32_t sx1 = 0;
  std::int32_t sx2 = 0;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The settings file's path: folder (ending in a separator) joined directly with its name.
std::string SettingsFilePath(const std::string& folder);

// What the slider geometry reads: the settings and the skins' sizes as held.
SliderMetrics MetricsOf(const Settings& settings, const SkinBitmaps& skins);

// The load at window creation, in this order: name the settings file in folder; load both skins
// (LoadSkins); read orientation and, when it is not 0, turn both skins (RotateSkins); read
// alignf, xf, yf, sy, sx1, sx2; put the window at left xf, then top yf. An error on the way (a
// damaged skin file) propagates and leaves everything after it undone: settings not yet read stay
// as they were (0 in a fresh record), skins not yet loaded stay empty, the window where it was.
void LoadSettings(const std::string& folder, Settings& settings, SkinBitmaps& skins,
                  TControl& window);

// Stores one integer key of section "plugin"; throws when it cannot.
using SettingWriter = std::function<void(std::string_view key, std::int32_t value)>;

// The save at window destruction: converts the window's bounds into offsets with
// ComputeAnchoredBounds (screen size, alignf) and writes "xf", then "yf", through write. When
// "xf" fails, its error propagates and "yf" is not attempted. Returns the conversion's results.
AnchoredBounds WriteWindowPlace(const SettingWriter& write, std::int32_t alignf, Rect window,
                                Size screen);

// WriteWindowPlace into the settings file in folder. Only "xf" and "yf" change; every other line
// of the file stays. Throws EIniFileException ("Unable to write to <path>").
AnchoredBounds SaveSettings(const std::string& folder, std::int32_t alignf, Rect window,
                            Size screen);

}  // namespace quenbrel
