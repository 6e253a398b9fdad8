/*
 * Runs the settings through their whole round: reading the ini file together with the skins and
 * the window's place, noticing values that make no usable slider, and writing the position back. A
 * typical test puts a file in a fresh temporary folder, loads it into a Loaded and compares the
 * settings, the bitmap sizes and the window bounds. Saving is judged by the exact text of the file
 * afterwards.
 */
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

// Binary mode keeps line ends as they are, so comparisons hold byte for byte. A file that cannot
// be opened gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The three things one load fills in. Each load gets a new one, so that no value left by an
// earlier load can pass for one just read.
struct Loaded {
  Settings settings;
  SkinBitmaps skins;
  DesignedWindow window;
};

TEST(LoadSettings, WithoutAFileEverySettingTakesItsDefault) {
  TempFolder folder;
  Loaded loaded;
  LoadSettings(folder.Path(), loaded.settings, loaded.skins, loaded.window);
  // The values stand in the order orientation, alignf, xf, yf, sy, sx1, sx2.
  EXPECT_EQ(loaded.settings, (Settings{0, 0, 40, 40, 2, 2, 96}));
  // Only the place changes, from the designed 192, 107 to the default 40, 40; the size stays 114
  // by 33.
  EXPECT_EQ(loaded.window.BoundsRect(), (Rect{40, 40, 114, 33}));
  EXPECT_EQ(loaded.skins.BackBitmap.Width(), 100);  // built in, not turned
  EXPECT_EQ(loaded.skins.SliderBitmap.Width(), 10);
  EXPECT_FALSE(std::filesystem::exists(folder.File(kSettingsFileName)));  // reading creates nothing
}

TEST(LoadSettings, ReadsEveryKeyOfSectionPlugin) {
  TempFolder folder;
  // Section and key names match in any case, and xf under [other] must not count. Both hexadecimal
  // spellings are read: 0x10 is 16 and $1F is 31.
  folder.Write(kSettingsFileName,
               "[other]\nxf=1\n"
               "[PlugIn]\nORIENTATION=0\nalignf=0x10\nxf=-7\nyf=$1F\nsy=abc\nsx1=\nsx2=90\n");
  Loaded loaded;
  LoadSettings(folder.Path(), loaded.settings, loaded.skins, loaded.window);
  // sy and sx1 are no numbers and take their defaults.
  EXPECT_EQ(loaded.settings, (Settings{0, 16, -7, 31, 2, 2, 90}));
  EXPECT_EQ(loaded.window.Left(), -7);  // unconverted, whatever alignf says
  EXPECT_EQ(loaded.window.Top(), 31);

  // Writing again replaces the whole file, so alignf is the only key left.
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
    // The number is kept as read, not reduced to 1, although 1, 2 and -1 all turn the skins: the
    // track from 100 by 28 to 28 by 100, the knob from 10 by 11 to 11 by 10.
    EXPECT_EQ(loaded.settings.orientation, orientation);
    EXPECT_EQ(loaded.skins.BackBitmap.Width(), 28) << orientation;
    EXPECT_EQ(loaded.skins.BackBitmap.Height(), 100) << orientation;
    EXPECT_EQ(loaded.skins.SliderBitmap.Width(), 11) << orientation;
    EXPECT_EQ(loaded.skins.SliderBitmap.Height(), 10) << orientation;
  }
}

TEST(SettingsNotices, NameTheValueThatLeavesNoSliderOrABackwardsOne) {
  struct Case {
    std::int32_t orientation, sx1, sx2;
    std::vector<std::string> notices;  // how each line begins
  };
  // Only orientations 0 and 1 show a slider. The track is backwards when sx1 is greater than sx2,
  // not when they are equal, and an orientation without a slider suppresses that second notice.
  const std::vector<Case> cases = {
      {0, 2, 96, {}},
      {1, 2, 96, {}},
      {0, 40, 40, {}},  // a track of one place: nothing backwards about it
      {7, 2, 96, {"orientation=7 shows no slider"}},
      {-1, 2, 96, {"orientation=-1 shows no slider"}},
      {0, 96, 2, {"sx1=96 lies past sx2=2: the knob runs backwards"}},
      {1, 3, -5, {"sx1=3 lies past sx2=-5: the knob runs backwards"}},
      {2, 96, 2, {"orientation=2 shows no slider"}},  // no track to run backwards
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Settings settings;
    settings.orientation = cases[i].orientation;
    settings.sx1 = cases[i].sx1;
    settings.sx2 = cases[i].sx2;
    const std::vector<std::string> notices = SettingsNotices(settings);
    // Must stop the test on a mismatch, since the loop below indexes the expected list by the
    // number of actual notices.
    ASSERT_EQ(notices.size(), cases[i].notices.size()) << "case " << i;
    for (std::size_t n = 0; n < notices.size(); ++n) {
      EXPECT_TRUE(notices[n].starts_with(cases[i].notices[n]))
          << "case " << i << ": " << notices[n];
    }
  }
}

TEST(LoadSettings, ADamagedSkinIsReportedAndTheBuiltInOneTakesItsPlace) {
  for (const std::string damaged : {kBackSkinFileName, kSliderSkinFileName}) {
    TempFolder folder;
    // Orientation 1 lets the test see that the built-in replacement is turned like any other skin:
    // a track 28 wide, not 100.
    folder.Write(kSettingsFileName, "[plugin]\norientation=1\nxf=300\nyf=200\nsy=5\n");
    folder.Write(damaged, "BM damaged");
    Loaded loaded;
    std::vector<std::string> reports;
    LoadSettings(folder.Path(), loaded.settings, loaded.skins, loaded.window,
                 [&reports](const std::exception& error) { reports.emplace_back(error.what()); });
    // Exactly one report: the other skin, which has no file, adds none.
    EXPECT_EQ(reports, std::vector<std::string>{"Bitmap image is not valid"}) << damaged;
    // Every setting read, both images there (built in, turned), the window at xf, yf.
    EXPECT_EQ(loaded.settings, (Settings{1, 0, 300, 200, 5, 2, 96})) << damaged;
    EXPECT_EQ(loaded.skins.BackBitmap.Width(), 28) << damaged;
    EXPECT_EQ(loaded.skins.SliderBitmap.Width(), 11) << damaged;
    EXPECT_EQ(loaded.window.BoundsRect(), (Rect{300, 200, 114, 33})) << damaged;
  }
}

TEST(LoadSettings, WithoutAReportADamagedSkinPropagates) {
  TempFolder folder;
  folder.Write(kBackSkinFileName, "BM damaged");
  Loaded loaded;
  // The same damage as above, but with no handler to take the error it reaches the caller.
  EXPECT_THROW(LoadSettings(folder.Path(), loaded.settings, loaded.skins, loaded.window),
               EInvalidGraphic);
}

TEST(SaveSettings, CreatesTheFileWithOnlyXfAndYf) {
  TempFolder folder;
  SaveSettings(folder.Path(), {40, -7});
  EXPECT_EQ(ReadText(folder.File(kSettingsFileName)), "[plugin]\nxf=40\nyf=-7\n");
}

TEST(SaveSettings, ChangesOnlyThePositionValues) {
  TempFolder folder;
  // Keys of other meaning stand before, between and after the two positions, so a save that
  // reorders, drops or appends lines would show.
  const std::string before =
      "; my slider\n[look]\ntheme=dark\n[plugin]\nalignf=12\nxf=1\nsx2=90\nyf=2\n";
  folder.Write(kSettingsFileName, before);
  SaveSettings(folder.Path(), {40, 30});
  EXPECT_EQ(ReadText(folder.File(kSettingsFileName)),
            "; my slider\n[look]\ntheme=dark\n[plugin]\nalignf=12\nxf=40\nsx2=90\nyf=30\n");
}

TEST(SaveSettings, AnUnwritableFileRaisesTheIniError) {
  TempFolder folder;
  // A folder of that name blocks the write even for an administrator, whom permission bits might
  // not stop.
  std::filesystem::create_directory(folder.File(kSettingsFileName));  // no file can go there
  try {
    SaveSettings(folder.Path(), {40, 40});
    FAIL() << "the failed write was not reported";
  } catch (const EIniFileException& error) {
    EXPECT_EQ(error.Message(), "Unable to write to " + SettingsFilePath(folder.Path()));
  }
}

}  // namespace
}  // namespace quenbrel
