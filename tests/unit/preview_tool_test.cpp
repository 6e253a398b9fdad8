// Runs the quenbrel-preview program on a temporary folder and checks what it prints and writes
// against the same window laid out here.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/anchoring.h"
#include "app/settings.h"
#include "app/slider_drawing.h"
#include "framework/bitmap.h"
#include "framework/colors.h"
#include "framework/face.h"
#include "skin_fixtures.h"

namespace quenbrel {
namespace {

using testing::DesignedWindow;
using testing::TempFolder;

struct ToolRun {
  int status = -1;
  std::string out, err;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Messages for people on stderr end their lines as the platform does (CRLF on Windows); the
// data on stdout does not.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

#ifdef _WIN32
// cmd.exe: double quotes; the whole line quoted once more, as cmd /c strips the outer pair.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string CommandLine(const std::string& line) { return "\"" + line + "\""; }
int ExitStatus(int raw) { return raw; }
constexpr const char* kProgramSuffix = ".exe";
#else
std::string Quoted(const std::string& text) { return "'" + text + "'"; }
std::string CommandLine(const std::string& line) { return line; }
int ExitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }
constexpr const char* kProgramSuffix = "";
#endif

class PreviewTool : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef QUENBREL_BIN_DIR
    GTEST_SKIP() << "the folder of the built programs is not known";
#else
    program_ = std::string(QUENBREL_BIN_DIR) + "/quenbrel-preview" + kProgramSuffix;
    if (!std::filesystem::exists(program_)) GTEST_SKIP() << program_ << " is not built";
#endif
  }

  ToolRun Preview(const std::string& arguments) {
    const std::string command = Quoted(program_) + " " + arguments + " >" +
                                Quoted(folder_.File("stdout")) + " 2>" +
                                Quoted(folder_.File("stderr"));
    const int raw = std::system(CommandLine(command).c_str());
    ToolRun run;
    run.status = ExitStatus(raw);
    run.out = ReadText(folder_.File("stdout"));
    run.err = WithoutCarriageReturns(ReadText(folder_.File("stderr")));
    return run;
  }

  // The plug-in's window after its first tick for volume, laid out here.
  Framebuffer Expected(std::uint16_t volume, bool pressed, Size screen) {
    Settings settings;
    SkinBitmaps skins;
    DesignedWindow window;
    LoadSettings(folder_.Path(), settings, skins, window);
    const SliderView view{settings, skins, window, window.img1, window.img2};
    window.img2.SetTransparentColor(clFuchsia);
    window.img2.SetTransparent(true);
    LayOutSlider(view, volume);
    if (pressed) DrawKnob(view, true);
    const Rect place = ComputeAnchoredBounds(settings.xf, settings.yf, window.Width(),
                                             window.Height(), screen, settings.alignf);
    window.SetBounds(place.left, place.top, place.width, place.height);
    return ComposeFace(window, clBtnFace);
  }

  void ExpectPicture(const std::string& path, const Framebuffer& expected) {
    TBitmap written;
    written.LoadFromFile(path);
    EXPECT_EQ(written.PixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(written.Width(), expected.width);
    ASSERT_EQ(written.Height(), expected.height);
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        ASSERT_EQ(written.Pixel(x, y), expected.At(x, y)) << "at " << x << ", " << y;
      }
    }
  }

  std::string program_;
  TempFolder folder_;
};

TEST_F(PreviewTool, RendersTheHorizontalSliderAnchoredToTheRight) {
  folder_.Write(kSettingsFileName, "[plugin]\nalignf=4\n");
  const std::string out = folder_.File("out.bmp");
  const ToolRun run = Preview("--dir " + Quoted(folder_.Path()) + " --volume 32768 " + Quoted(out));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "window 884 40 100 14 knob 49 2 5 11\n");
  ExpectPicture(out, Expected(32768, false, {1024, 768}));
}

TEST_F(PreviewTool, RendersTheVerticalSliderWithThePressedKnob) {
  folder_.Write(kSettingsFileName, "[plugin]\norientation=1\nalignf=12\nxf=10\nyf=20\n");
  const std::string out = folder_.File("out.bmp");
  const ToolRun run = Preview("--pressed --screen 800x600 --volume 65535 --dir " +
                              Quoted(folder_.Path()) + " " + Quoted(out));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "window 776 480 14 100 knob 2 -1 11 5\n");
  ExpectPicture(out, Expected(65535, true, {800, 600}));
}

TEST_F(PreviewTool, ReportsADamagedSkinAsThePlugInWould) {
  folder_.Write(kBackSkinFileName, "BM not really");
  const std::string out = folder_.File("out.bmp");
  const ToolRun run = Preview("--dir " + Quoted(folder_.Path()) + " " + Quoted(out));
  EXPECT_NE(run.status, 0);
  // The plug-in's line for whoever looks after it (naming the preview's copy of the file), then
  // the text of its box.
  const std::string line =
      "quenbrel_back.bmp cannot be used (Bitmap image is not valid); the built-in skin takes its "
      "place\nBitmap image is not valid.\n";
  EXPECT_EQ(run.err.rfind("quenbrel: the skin file ", 0), 0u) << run.err;
  EXPECT_TRUE(run.err.size() > line.size() &&
              run.err.compare(run.err.size() - line.size(), line.size(), line) == 0)
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The plug-in's form saves its place when it ends: the preview runs it on a copy, so the folder
// shown keeps its settings file byte for byte and gets no file of its own.
TEST_F(PreviewTool, LeavesTheFolderItShowsAsItWas) {
  const std::string settings = "[plugin]\r\nalignf=4\r\nxf=7\r\n";
  std::filesystem::create_directory(folder_.File("shown"));
  folder_.Write("shown/" + std::string(kSettingsFileName), settings);
  const ToolRun run =
      Preview("--dir " + Quoted(folder_.File("shown")) + " " + Quoted(folder_.File("out.bmp")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadText(folder_.File("shown/" + std::string(kSettingsFileName))), settings);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.File("shown")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{kSettingsFileName});
}

TEST_F(PreviewTool, RefusesBadArguments) {
  const std::string out = Quoted(folder_.File("out.bmp"));
  const std::vector<std::string> bad = {
      "",  // no output file
      "--volume 65536 " + out,
      "--volume -1 " + out,
      "--screen 800 " + out,
      "--screen 0x600 " + out,
      "--dir",  // no value
      "--frobnicate " + out,
      out + " " + out,
      "--dir " + Quoted(folder_.File("missing")) + " " + out,
      Quoted(folder_.File("out.png")),  // a BMP file would get a PNG name
      Quoted(folder_.File("out")),
  };
  for (const std::string& arguments : bad) {
    const ToolRun run = Preview(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_NE(run.err.find("usage: quenbrel-preview"), std::string::npos) << arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.File("out.bmp")));
  EXPECT_FALSE(std::filesystem::exists(folder_.File("out.png")));
  EXPECT_FALSE(std::filesystem::exists(folder_.File("out")));
}

}  // namespace
}  // namespace quenbrel
