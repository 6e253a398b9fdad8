#include "app/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/exception.h"
#include "framework/ini_file.h"
#include "skin_fixtures.h"

namespace quenbrel {
namespace {

using testing::DesignedWindow;
using testing::TempFolder;

constexpr Size kScreen{1024, 768};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Loaded {
  Settings settings;
  SkinBitmaps skins;
  DesignedWindow window;
};

TEST(LoadSettings, WithoutAFileEverySettingTakesItsDefault) {
  TempFolder folder;
  Loaded loaded;
  LoadSettings(folder.Path(), loaded.settings, loaded.skins, loaded.window);
  EXPECT_EQ(loaded.settings, (Settings{0, 0, 40, 40, 2, 2, 96}));
  EXPECT_EQ(loaded.window.BoundsRect(), (Rect{40, 40, 114, 33}));
  EXPECT_EQ(loaded.skins.BackBitmap.Width(), 100);  // built in, not turned
  EXPECT_EQ(loaded.skins.SliderBitmap.Width(), 10);
  EXPECT_FALSE(std::filesystem::exists(folder.File(kSettingsFileName)));  // reading creates nothing
}

TEST(LoadSettings, ReadsEveryKeyOfSectionPlugin) {
  TempFolder folder;
  folder.Write(kSettingsFileName,
               "[other]\nxf=1\n"
               "[PlugIn]\nORIENTATION=0\nalignf=0x10\nxf=-7\nyf=$1F\nsy=abc\nsx1=\nsx2=90\n");
  Loaded loaded;
  LoadSettings(folder.Path(), loaded.settings, loaded.skins, loaded.window);
  // sy and sx1 are no numbers and take their defaults.
  EXPECT_EQ(loaded.settings, (Settings{0, 16, -7, 31, 2, 2, 90}));
  EXPECT_EQ(loaded.window.Left(), -7);  // unconverted, whatever alignf says
  EXPECT_EQ(loaded.window.Top(), 31);

  folder.Write(kSettingsFileName, "[plugin]\nalignf=$10\n");
  Loaded dollar;
  LoadSettings(folder.Path(), dollar.settings, dollar.skins, dollar.window);
  EXPECT_EQ(dollar.settings.alignf, 16);
}

TEST(LoadSettings, AnyOrientationButZeroTurnsTheSkins) {
  for (const std::int32_t orientation : {1, 2, -1}) {
    TempFolder folder;
    folder.Write(kSettingsFileName, "[plugin]\norientation=" + std::to_string(orientation) + "\n");
    Loaded loaded;
    LoadSettings(folder.Path(), loaded.settings, loaded.skins, loaded.window);
    EXPECT_EQ(loaded.settings.orientation, orientation);
    EXPECT_EQ(loaded.skins.BackBitmap.Width(), 28) << orientation;
    EXPECT_EQ(loaded.skins.BackBitmap.Height(), 100) << orientation;
    EXPECT_EQ(loaded.skins.SliderBitmap.Width(), 11) << orientation;
    EXPECT_EQ(loaded.skins.SliderBitmap.Height(), 10) << orientation;
  }
}

TEST(LoadSettings, ADamagedSkinLeavesTheRestUnread) {
  TempFolder folder;
  folder.Write(kSettingsFileName, "[plugin]\norientation=1\nxf=300\nyf=200\nsy=5\n");
  folder.Write(kSliderSkinFileName, "BM damaged");
  Loaded loaded;
  try {
    LoadSettings(folder.Path(), loaded.settings, loaded.skins, loaded.window);
    FAIL() << "the damaged skin was read";
  } catch (const EInvalidGraphic& error) {
    EXPECT_EQ(error.Message(), "Bitmap image is not valid");
  }
  EXPECT_EQ(loaded.settings, Settings{});           // nothing read: all 0, not the defaults
  EXPECT_EQ(loaded.skins.BackBitmap.Width(), 100);  // loaded, not turned
  EXPECT_EQ(loaded.skins.SliderBitmap.Width(), 0);  // not loaded
  EXPECT_EQ(loaded.window.BoundsRect(), (Rect{192, 107, 114, 33}));  // the designed place
  EXPECT_EQ(MetricsOf(loaded.settings, loaded.skins).WindowSize(), (Size{100, 14}));
}

TEST(WriteWindowPlace, WritesXfThenYfConvertedByTheAnchoring) {
  struct Case {
    std::int32_t alignf;
    Rect window;
    std::int32_t xf, yf;
  };
  const std::vector<Case> cases = {
      {0, {40, 40, 100, 14}, 40, 40},
      {4, {884, 40, 100, 14}, 40, 40},      // measured from the right edge
      {12, {884, 724, 100, 14}, 40, 30},    // right and bottom
      {5, {454, 40, 115, 14}, 454, 40},     // centred: the centred place itself
      {16, {0, 40, 1024, 14}, 0, 40},       // full width
      {48, {0, 0, 1024, 768}, 0, 0},        // the whole screen
      {-1, {884, 724, 100, 14}, 884, 724},  // no conversion
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::int32_t>> writes;
    WriteWindowPlace(
        [&writes](std::string_view key, std::int32_t value) { writes.emplace_back(key, value); },
        c.alignf, c.window, kScreen);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{"xf", c.xf}, {"yf", c.yf}};
    EXPECT_EQ(writes, expected) << "alignf " << c.alignf;
  }
}

TEST(WriteWindowPlace, AFailedXfPropagatesAndYfIsNotAttempted) {
  std::vector<std::string> attempted;
  const auto failing = [&attempted](std::string_view key, std::int32_t) {
    attempted.emplace_back(key);
    throw EIniFileException("Unable to write to /nowhere/quenbrel.ini");
  };
  try {
    WriteWindowPlace(failing, 0, {40, 40, 100, 14}, kScreen);
    FAIL() << "the failed write was not reported";
  } catch (const EIniFileException& error) {
    EXPECT_EQ(error.Message(), "Unable to write to /nowhere/quenbrel.ini");
  }
  EXPECT_EQ(attempted, std::vector<std::string>{"xf"});
}

TEST(SaveSettings, CreatesTheFileWithOnlyXfAndYf) {
  TempFolder folder;
  SaveSettings(folder.Path(), 4, {884, 40, 100, 14}, kScreen);
  const TIniFile ini(folder.File(kSettingsFileName));
  EXPECT_EQ(ini.ReadInteger("plugin", "xf", -1), 40);
  EXPECT_EQ(ini.ReadInteger("plugin", "yf", -1), 40);
  const std::string text = ReadText(folder.File(kSettingsFileName));
  EXPECT_EQ(std::count(text.begin(), text.end(), '='), 2) << text;
}

TEST(SaveSettings, ChangesOnlyThePositionValues) {
  TempFolder folder;
  const std::string before =
      "; my slider\n[look]\ntheme=dark\n[plugin]\nalignf=12\nxf=1\nsx2=90\nyf=2\n";
  folder.Write(kSettingsFileName, before);
  SaveSettings(folder.Path(), 12, {884, 724, 100, 14}, kScreen);
  EXPECT_EQ(ReadText(folder.File(kSettingsFileName)),
            "; my slider\n[look]\ntheme=dark\n[plugin]\nalignf=12\nxf=40\nsx2=90\nyf=30\n");
}

TEST(SaveSettings, AnUnwritableFileRaisesTheIniError) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File(kSettingsFileName));  // no file can go there
  try {
    SaveSettings(folder.Path(), 0, {40, 40, 100, 14}, kScreen);
    FAIL() << "the failed write was not reported";
  } catch (const EIniFileException& error) {
    EXPECT_EQ(error.Message(), "Unable to write to " + SettingsFilePath(folder.Path()));
  }
}

}  // namespace
}  // namespace quenbrel
