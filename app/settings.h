// The plug-in's settings file, "quenbrel.ini" beside the executable, section "plugin": read once
// while the window is created, interleaved with the loading of the skins, and "xf" and "yf"
// written back when the window is destroyed. The window holds the offsets it was placed from;
// a move by the user turns its new place into offsets (OffsetsForWindowPlace, app/anchoring), and
// the save writes the offsets held, so a window that was never placed gives back what was read.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/skins.h"
#include "app/slider_geometry.h"
#include "framework/control.h"
#include "platform/geometry.h"

namespace quenbrel {

inline constexpr const char* kSettingsFileName = "quenbrel.ini";
inline constexpr const char* kSettingsSection = "plugin";

// One signed 32-bit value per key. A record that has not been read holds 0 everywhere: the
// defaults (orientation 0, alignf 0, xf 40, yf 40, sy 2, sx1 2, sx2 96) come only from the reads.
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

// What the settings make of the slider that a user would not guess from what it shows: an
// orientation other than 0 and 1 (no slider at all), a track whose sx1 lies past its sx2 (a
// knob that runs backwards and presses that set nothing). One line each, naming the value.
std::vector<std::string> SettingsNotices(const Settings& settings);

// The load at window creation, in this order: name the settings file in folder; load both skins,
// each from its file when that exists, otherwise the built-in one; read orientation and, when it
// is not 0, turn both skins (RotateSkins); read alignf, xf, yf, sy, sx1, sx2; put the window at
// left xf, then top yf. The skins are loaded by LoadSkins with report: a damaged skin file is
// reported and replaced by its built-in image, so loading goes on and every setting is read.
// Without a report the bitmap's error propagates and nothing after it is done.
void LoadSettings(const std::string& folder, Settings& settings, SkinBitmaps& skins,
                  TControl& window, const DamageReport& report = nullptr);

// When the settings file in folder is one that no save replaces (larger than the settings limit,
// or not a regular file): the notice that says so ("<path> is larger than 1048576 bytes: its
// settings are not read and it is left as it is").
std::optional<std::string> SettingsFileLeftAsItIs(const std::string& folder);

// Stores the offsets as "xf" and "yf" of section "plugin" in the settings file in folder, both in
// one replace of the file: the file has either both new values or both old ones. Every other line
// of the file stays. Throws EIniFileException ("Unable to write to <path>"); when "xf" cannot be
// stored, "yf" is not tried.
void SaveSettings(const std::string& folder, Point offsets);

}  // namespace quenbrel
