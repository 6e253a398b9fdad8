// The plug-in with a window that the anchoring stretches to the screen's width or height, on the
// simulated desktop: the face beyond the skin and the slider's geometry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/plugin_window.h"
#include "platform/framebuffer.h"
#include "tests/unit/skin_fixtures.h"
#include "tools/preview/form_preview.h"
#include "tools/sim/sim_session.h"

namespace quenbrel::sim {
namespace {

namespace fs = std::filesystem;

using quenbrel::testing::TempFolder;

struct Step {
  Observation seen;
  Framebuffer face;  // the window's presented face after the step
};

std::vector<Step> RunScript(const std::string& text, const TempFolder& folder) {
  Session session(ParseScript(text, folder.Path()), folder.Path());
  std::vector<Step> steps;
  session.Run([&](const Observation& observation) {
    const auto* window = Form1 != nullptr && Form1->HandleAllocated()
                             ? session.Desktop().Info(Form1->Handle())
                             : nullptr;
    steps.push_back({observation, window != nullptr ? window->face : Framebuffer{}});
  });
  return steps;
}

const Step& After(const std::vector<Step>& steps, const std::string& step) {
  for (const Step& s : steps) {
    if (s.seen.step == step) return s;
  }
  ADD_FAILURE() << "no observation after step '" << step << "'";
  static const Step none;
  return none;
}

constexpr Size kScreen{1024, 768};
constexpr std::uint32_t kBtnFace = 0xF0F0F0;

struct StretchCase {
  int orientation;
  int alignf;
};

void PrintTo(const StretchCase& c, std::ostream* out) {
  *out << "orientation " << c.orientation << " alignf " << c.alignf;
}

class StretchedFace : public ::testing::TestWithParam<StretchCase> {};

// The window the program shows is the face the preview composes for the same folder, pixel for
// pixel: the skin at the top left corner, clBtnFace over the rest of the stretched window.
TEST_P(StretchedFace, BeyondTheSkinTheProgramShowsTheFormColourAsThePreviewDoes) {
  const StretchCase c = GetParam();
  TempFolder folder;
  const std::string settings = "ini [plugin]\nini orientation=" + std::to_string(c.orientation) +
                               "\nini alignf=" + std::to_string(c.alignf) + "\n";
  const std::vector<Step> steps =
      RunScript("host 0,0 1024x768\n" + settings + "mixer 32768 32768\nwait 1000\n", folder);
  const Step& laidOut = After(steps, "wait 1000");

  const PreviewFace preview = RenderPreview({folder.Path(), 32768, kScreen});
  const Framebuffer& expected = preview.face;
  EXPECT_EQ(laidOut.seen.window, preview.window);
  ASSERT_EQ(laidOut.face.width, expected.width);
  ASSERT_EQ(laidOut.face.height, expected.height);
  // The built-in skin is at most 100 wide and 100 high; the far corner is the form's colour.
  EXPECT_EQ(laidOut.face.At(expected.width - 1, expected.height - 1), kBtnFace);
  EXPECT_TRUE(laidOut.face == expected) << "the program's face differs from the preview's";
}

INSTANTIATE_TEST_SUITE_P(FullCodes, StretchedFace,
                         ::testing::Values(StretchCase{0, 16}, StretchCase{0, 32},
                                           StretchCase{0, 48}, StretchCase{1, 16},
                                           StretchCase{1, 32}, StretchCase{1, 48}));

// A vertical slider of full height: the window is as high as the screen (768), the slider keeps
// the turned skin's height (100), and the track's geometry is measured in the slider's height:
// a knob at track offset u has its top at 100 - u - 5.
TEST(StretchedGeometry, AFullHeightVerticalSliderKeepsItsTrackWhereItIsDrawn) {
  TempFolder folder;
  const std::vector<Step> steps = RunScript(
      "host 0,0 1024x768\nini [plugin]\nini orientation=1\nini alignf=32\n"
      "mixer 65535 65535\nwait 1000\n"
      "click 45,700\n"  // far below the drawn track: nothing
      "click 45,50\n"   // client y 50: offset 100 - 50 - 5 = 45
      "volume 0 0\nwait 1000\n",
      folder);
  const Step& first = After(steps, "wait 1000");
  EXPECT_EQ(first.seen.window, (Rect{40, 0, 14, 768}));
  EXPECT_EQ(first.seen.knob, (Rect{2, -1, 11, 5}));

  const Step& below = After(steps, "click 45,700");
  EXPECT_EQ(below.seen.left, 65535u) << "a press below the drawn track set the volume";
  EXPECT_EQ(below.seen.knob, first.seen.knob);

  const Step& onTrack = After(steps, "click 45,50");
  EXPECT_EQ(onTrack.seen.knob.top, 50);
  EXPECT_EQ(onTrack.seen.left, 29979u);  // round(43 * 65535 / 94)
  EXPECT_EQ(onTrack.seen.right, 29979u);

  const Step& silent = steps.at(steps.size() - 2);
  EXPECT_EQ(silent.seen.knob, (Rect{2, 93, 11, 5}));  // volume 0: offset 2, top 100 - 2 - 5
}

// The wheel places the knob by the same track geometry: ten notches from 0 stand for 32770,
// track offset 2 + round(32770 * 94 / 65535) = 49, so the knob's top is at 100 - 49 - 5 = 46.
// After the shutdown query the component is gone: the wheel still moves the knob, and no set
// brings a change notification and a tick that would lay the slider out again.
TEST(StretchedGeometry, TheWheelPutsTheKnobOnTheDrawnTrackOfAFullHeightVerticalSlider) {
  TempFolder folder;
  const std::vector<Step> steps = RunScript(
      "host 0,0 1024x768\nini [plugin]\nini orientation=1\nini alignf=32\n"
      "mixer 0 0\nwait 1000\nquery-end-session\nwheel up 45,50 10\n",
      folder);
  EXPECT_EQ(After(steps, "wheel up 45,50 10").seen.knob, (Rect{2, 46, 11, 5}));
}

}  // namespace
}  // namespace quenbrel::sim
