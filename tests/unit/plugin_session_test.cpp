// The whole plug-in on the simulated desktop: the real program entry, form, timer, pointer
// handlers and audio component, driven through quenbrel-sim sessions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/anchoring.h"
#include "app/plugin_window.h"
#include "app/settings.h"
#include "app/skins.h"
#include "app/slider_drawing.h"
#include "app/slider_geometry.h"
#include "app/slider_preview.h"
#include "framework/face.h"
#include "framework/image.h"
#include "tools/sim/sim_session.h"

namespace quenbrel::sim {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/quenbrel-session-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Path() const { return path_ + "/"; }

 private:
  std::string path_;
};

struct SessionRun {
  std::vector<Observation> seen;
  std::vector<Framebuffer> faces;  // the window's presented face after each step (empty: none)
  std::string settingsFile;
  bool settingsFileExists = false;
  std::string folder;
};

// Runs a script in a fresh folder; extra files may be put there first.
SessionRun RunScript(const std::string& text, const TempFolder& folder,
                     const std::function<void(const Observation&, Session&)>& each = nullptr) {
  Session session(ParseScript(text, folder.Path()), folder.Path());
  SessionRun run;
  session.Run([&](const Observation& observation) {
    run.seen.push_back(observation);
    const auto* window = Form1 != nullptr && Form1->HandleAllocated()
                             ? session.Desktop().Info(Form1->Handle())
                             : nullptr;
    run.faces.push_back(window != nullptr ? window->face : Framebuffer{});
    // Whatever a step changed, the screen shows the face the form composes now: no part that
    // changed was left out of the presentation.
    if (window != nullptr && window->presentCount > 0 && !Form1->NeedsPaint()) {
      EXPECT_EQ(window->face, Form1->ComposeFace()) << "after step " << observation.step;
    }
    if (each) each(observation, session);
  });
  run.settingsFile = session.SettingsFileText();
  run.settingsFileExists = session.SettingsFileExists();
  run.folder = session.PluginFolder();
  return run;
}

// The observation after the script's last step (the one before the program's end).
const Observation& LastStep(const SessionRun& run) { return run.seen.at(run.seen.size() - 2); }
const Framebuffer& LastStepFace(const SessionRun& run) {
  return run.faces.at(run.faces.size() - 2);
}

const Observation& After(const SessionRun& run, const std::string& step, int occurrence = 1) {
  int count = 0;
  for (const Observation& o : run.seen) {
    if (o.step == step && ++count == occurrence) return o;
  }
  ADD_FAILURE() << "no observation after step '" << step << "'";
  static Observation none;
  return none;
}

// What the core draws for a folder's settings and skins at a volume, composed without the form:
// the designed window, its first show and its first tick.
Framebuffer CoreFace(const std::string& folder, std::uint16_t volume, Size screen,
                     Rect* windowOut = nullptr) {
  DesignedWindow designed;
  designed.CreateAndShow(folder);
  designed.FirstTick(volume, screen);
  if (windowOut != nullptr) *windowOut = designed.window.BoundsRect();
  return designed.Face();
}

constexpr char kHost[] = "host 0,0 1024x768\n";

TEST(PluginSession, WithoutTheHostItSaysSoOnceThenWorksFreeStanding) {
  TempFolder folder;
  SessionRun run =
      RunScript("mixer 0 0\nwait 1000\nanswer\nwait 1000\nclick 90,47\nwait 2000\n", folder);
  const Observation& start = After(run, "start");
  ASSERT_EQ(start.boxes.size(), 1u);
  EXPECT_EQ(start.boxes[0].text, "Orvandel Desktop not found!");
  EXPECT_EQ(start.boxes[0].caption, "quenbrel");
  EXPECT_FALSE(start.boxes[0].errorIcon);
  EXPECT_TRUE(start.boxes[0].open);
  // Ticks go on under the open box: the first one already laid the window out.
  const Observation& underBox = After(run, "wait 1000");
  EXPECT_EQ(underBox.window, (Rect{40, 40, 100, 14}));
  const Observation& end = LastStep(run);
  ASSERT_EQ(end.boxes.size(), 1u);
  EXPECT_FALSE(end.boxes[0].open);
  EXPECT_FALSE(end.docked);
  EXPECT_TRUE(end.taskbarEntry);
  // The click at client (50, 7) put the knob there and set the volume it stands for; the ticks
  // after it read that volume back and left the knob in place.
  EXPECT_EQ(end.knob.left, 50);
  EXPECT_EQ(end.left, 33465u);
  EXPECT_EQ(end.right, 33465u);
}

TEST(PluginSession, WithTheHostItDocksWithoutTaskbarEntryOrMessage) {
  TempFolder folder;
  SessionRun run = RunScript(std::string(kHost) + "wait 1000\n", folder);
  const Observation& shown = After(run, "start");
  EXPECT_TRUE(shown.boxes.empty());
  EXPECT_TRUE(shown.docked);
  EXPECT_FALSE(shown.taskbarEntry);
  EXPECT_TRUE(After(run, "wait 1000").docked);
}

TEST(PluginSession, TheHostsTitleIsComparedWithoutRegardToCaseOnly) {
  TempFolder folder;
  EXPECT_TRUE(
      After(RunScript(std::string(kHost) + "host-title ORVANDEL\nwait 10\n", folder), "start")
          .docked);
  TempFolder other;
  SessionRun run = RunScript(std::string(kHost) + "host-title Orvandel \nwait 10\nanswer\n", other);
  EXPECT_FALSE(After(run, "start").docked);
  EXPECT_EQ(After(run, "start").boxes.size(), 1u);
}

TEST(PluginSession, TheFirstSecondShowsTheBareDesignedWindowThenTheSkinAtItsAnchoredPlace) {
  TempFolder folder;
  SessionRun run = RunScript(
      std::string(kHost) + "ini [plugin]\nini alignf=4\nmixer 65535 65535\nwait 999\nwait 1\n",
      folder);
  const Observation& early = After(run, "wait 999");
  EXPECT_EQ(early.window, (Rect{40, 40, 114, 33}));
  EXPECT_EQ(early.knob, (Rect{500, 500, 17, 17}));
  EXPECT_EQ(early.knobHalf, "pressed");  // drawn at show time, out of view
  const Framebuffer& bare = run.faces[1];
  ASSERT_EQ(bare.width, 114);
  for (std::uint32_t pixel : bare.pixels) ASSERT_EQ(pixel, 0xF0F0F0u);

  const Observation& laidOut = After(run, "wait 1");
  EXPECT_EQ(laidOut.window, (Rect{1024 - 100 - 40, 40, 100, 14}));
  EXPECT_EQ(laidOut.knob, (Rect{96, 2, 5, 11}));
  EXPECT_EQ(laidOut.knobHalf, "idle");
  Rect coreWindow;
  EXPECT_EQ(run.faces[2], CoreFace(folder.Path(), 65535, {1024, 768}, &coreWindow));
  EXPECT_EQ(coreWindow, laidOut.window);
}

TEST(PluginSession, ATickThatFindsTheKnobInPlaceChangesNothing) {
  TempFolder folder;
  int presentsAfterFirstTick = -1;
  int presentsAfterSecondTick = -1;
  RunScript(std::string(kHost) + "mixer 20000 20000\nwait 1000\nwait 1000\n", folder,
            [&](const Observation& seen, Session& session) {
              if (Form1 == nullptr || !Form1->HandleAllocated()) return;
              int presents = session.Desktop().Info(Form1->Handle())->presentCount;
              if (seen.step == "wait 1000" && presentsAfterFirstTick < 0)
                presentsAfterFirstTick = presents;
              else if (seen.step == "wait 1000")
                presentsAfterSecondTick = presents;
            });
  EXPECT_GT(presentsAfterFirstTick, 0);
  EXPECT_EQ(presentsAfterSecondTick, presentsAfterFirstTick);
}

// The mixer's change notification runs a tick's steps at once: no clock moves between the
// outside change and the knob at its new place.
TEST(PluginSession, AnOutsideVolumeChangeIsShownAtOnceWithTheFaceOfTheNextTick) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) + "wait 1000\nvolume 32768 32768\nwait 1000\n", folder);
  EXPECT_EQ(After(run, "wait 1000").knob.left, 2);
  EXPECT_EQ(After(run, "volume 32768 32768").knob.left, 49);
  EXPECT_EQ(run.faces.at(2), CoreFace(folder.Path(), 32768, {1024, 768}));
  EXPECT_EQ(LastStepFace(run), run.faces.at(2));
}

// A held-down volume key: a hundred changes queued in one pass of the loop cost one read of
// the volume and one presentation, which shows the last of them.
TEST(PluginSession, ABurstOfChangesIsOneReadAndOnePresentOfTheLastVolume) {
  TempFolder folder;
  std::size_t readsBefore = 0, readsAfter = 0;
  int presentsBefore = 0, presentsAfter = 0;
  SessionRun run = RunScript(
      std::string(kHost) + "wait 1000\nwait 10\n", folder,
      [&](const Observation& seen, Session& session) {
        if (Form1 == nullptr || !Form1->HandleAllocated()) return;
        const std::size_t reads =
            session.Multimedia().CallsOf(platform::MmCall::kMixerGetControlDetails).size();
        const int presents = session.Desktop().Info(Form1->Handle())->presentCount;
        if (seen.step == "wait 1000") {
          readsBefore = reads;
          presentsBefore = presents;
          for (DWORD v = 1; v <= 100; ++v)
            session.Multimedia().ChangeControl(0, Session::kVolumeControl, {v * 600, v * 600});
        } else if (seen.step == "wait 10") {
          readsAfter = reads;
          presentsAfter = presents;
        }
      });
  EXPECT_EQ(readsAfter - readsBefore, 2u);  // the volume and the mute control, once
  EXPECT_EQ(presentsAfter - presentsBefore, 1);
  EXPECT_EQ(run.faces.at(2), CoreFace(folder.Path(), 60000, {1024, 768}));
}

// Notifications follow the timer: nothing before the first tick has shown the slider, nothing
// while the knob is held; after the release they are shown at once again.
TEST(PluginSession, ChangesAreNotFollowedBeforeTheFirstTickNorWhileTheKnobIsHeld) {
  TempFolder folder;
  SessionRun run = RunScript(std::string(kHost) +
                                 "mixer 0 0\nvolume 65535 65535\nwait 1000\n"
                                 "press left 137,45\nvolume 32768 32768\n"
                                 "release left 137,45\nvolume 0 0\n",
                             folder);
  EXPECT_EQ(After(run, "volume 65535 65535").window, (Rect{40, 40, 114, 33}));  // still designed
  EXPECT_EQ(After(run, "wait 1000").knob.left, 96);
  EXPECT_EQ(After(run, "volume 32768 32768").knob.left, 96);  // held: not followed
  EXPECT_EQ(After(run, "release left 137,45").knob.left, 96);
  EXPECT_EQ(After(run, "volume 0 0").knob.left, 2);
}

// Window at 40, 40; knob 5 by 11 at (u, 2) in client coordinates.
TEST(PluginSession, DraggingKeepsTheGrabOffsetIgnoresStepsPastEitherEndAndRestartsTheTimer) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) +
                    "mixer 0 0\nwait 1000\n"
                    "press left 44,45\n"  // the knob at 2: grabbed 2 pixels right of its left edge
                    "move 60,45\n"        // leading edge 60 - 40 - 2 = 18
                    "move 139,45\n"       // 97: past sx2, ignored
                    "move 41,45\n"        // -1: past sx1, ignored
                    "move 138,45\n"       // 96: full volume
                    "release left 138,45\n"
                    "wait 999\nwait 1\n",
                folder);
  EXPECT_EQ(After(run, "press left 44,45").knobHalf, "pressed");
  const Observation& first = After(run, "move 60,45");
  EXPECT_EQ(first.knob.left, 18);
  EXPECT_EQ(first.left, 11155u);  // round(16 * 65535 / 94)
  EXPECT_EQ(first.right, 11155u);
  EXPECT_EQ(After(run, "move 139,45").knob.left, 18);
  EXPECT_EQ(After(run, "move 139,45").left, 11155u);
  EXPECT_EQ(After(run, "move 41,45").knob.left, 18);
  EXPECT_EQ(After(run, "move 138,45").knob.left, 96);
  EXPECT_EQ(After(run, "move 138,45").left, 65535u);
  const Observation& released = After(run, "release left 138,45");
  EXPECT_EQ(released.knobHalf, "idle");
  // The timer restarted at the release: no tick for 999 ms, then the value set reads back in place.
  EXPECT_EQ(After(run, "wait 1").knob.left, 96);
}

TEST(PluginSession, APressOnTheTrackMovesTheKnobThereAndPressesOffItDoNothing) {
  TempFolder folder;
  SessionRun run = RunScript(
      std::string(kHost) + "wait 1000\nclick 137,45\nclick 90,54\nclick 136,53\n", folder);
  EXPECT_EQ(After(run, "click 137,45").knob.left, 2);  // client (97, 5): past the track's end
  EXPECT_EQ(After(run, "click 137,45").left, 0u);
  EXPECT_EQ(After(run, "click 90,54").knob.left, 2);  // client (50, 14): below it
  EXPECT_EQ(After(run, "click 90,54").left, 0u);
  const Observation& full = After(run, "click 136,53");  // client (96, 13), the track's last corner
  EXPECT_EQ(full.knob.left, 96);
  EXPECT_EQ(full.left, 65535u);
  EXPECT_EQ(full.right, 65535u);
  EXPECT_EQ(full.knobHalf, "idle");
}

TEST(PluginSession, TheKnobShowsTheRightChannelAndAPressSetsBothChannels) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) + "mixer 1000 65535\nwait 1000\nclick 89,45\n", folder);
  EXPECT_EQ(After(run, "wait 1000").knob.left, 96);
  const Observation& set = After(run, "click 89,45");  // client x 49
  EXPECT_EQ(set.left, 32768u);
  EXPECT_EQ(set.right, 32768u);
}

// A change of the mute state while the knob is held is not read, so a drag step writes back
// the state the last read found.
TEST(PluginSession, TheMuteStateLastReadIsWrittenBack) {
  TempFolder folder;
  SessionRun run = RunScript(std::string(kHost) +
                                 "mixer 0 0 mute on\nwait 1000\npress left 43,45\nmute off\n"
                                 "move 60,45\nrelease left 60,45\nmute on\nmute off\nclick 90,45\n",
                             folder);
  EXPECT_FALSE(After(run, "mute off").mute);
  EXPECT_TRUE(After(run, "move 60,45").mute);
  // Followed at once after the release: the click writes the state just read.
  EXPECT_FALSE(After(run, "click 90,45").mute);
}

TEST(PluginSession, WithoutASliderLayoutEveryTickReAnchorsAndNothingIsDrawn) {
  TempFolder folder;
  SessionRun run = RunScript(
      std::string(kHost) +
          "ini [plugin]\nini orientation=2\nini alignf=12\nini xf=10\nini yf=20\n"
          "wait 1000\npress left 1000,720\nmove 900,700\nrelease left 900,700\nwait 1000\n",
      folder);
  // The turned built-in track is 28 by 100; the window keeps its designed size.
  const Observation& first = After(run, "wait 1000");
  EXPECT_EQ(first.window, (Rect{1024 - 114 - 10, 768 - 33 - 20, 114, 33}));
  EXPECT_EQ(first.knobHalf, "none");
  // The face is the window's to drag; the next tick puts it back.
  EXPECT_NE(After(run, "release left 900,700").window, first.window);
  EXPECT_EQ(After(run, "wait 1000", 2).window, first.window);
  for (std::uint32_t pixel : LastStepFace(run).pixels) ASSERT_EQ(pixel, 0xF0F0F0u);
}

TEST(PluginSession, TheVerticalSliderFollowsAndSetsTheVolume) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) +
                    "ini [plugin]\nini orientation=1\nmixer 65535 65535\nwait 1000\nclick 45,100\n",
                folder);
  const Observation& laidOut = After(run, "wait 1000");
  EXPECT_EQ(laidOut.window, (Rect{40, 40, 14, 100}));
  EXPECT_EQ(laidOut.knob, (Rect{2, -1, 11, 5}));
  EXPECT_EQ(run.faces[1], CoreFace(folder.Path(), 65535, {1024, 768}));
  const Observation& clicked = After(run, "click 45,100");  // client y 60: offset 100 - 60 - 5 = 35
  EXPECT_EQ(clicked.knob.top, 60);
  EXPECT_EQ(clicked.left, 23007u);  // round(33 * 65535 / 94)
}

struct SaveCase {
  int alignf;
  std::string expectXf, expectYf;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << "alignf " << c.alignf; }

class SaveAtExit : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveAtExit, TheOffsetsAreSavedThroughTheAnchoring) {
  const SaveCase& c = GetParam();
  TempFolder folder;
  SessionRun run = RunScript(
      std::string(kHost) + "screen 1024x768\nini [plugin]\nini alignf=" + std::to_string(c.alignf) +
          "\nini xf=40\nini yf=30\nini ; kept\nini [other]\nini key=1\nwait 1000\nclose\n",
      folder);
  EXPECT_NE(run.settingsFile.find("xf=" + c.expectXf + "\n"), std::string::npos)
      << run.settingsFile;
  EXPECT_NE(run.settingsFile.find("yf=" + c.expectYf + "\n"), std::string::npos)
      << run.settingsFile;
  EXPECT_NE(run.settingsFile.find("; kept\n[other]\nkey=1\n"), std::string::npos)
      << run.settingsFile;
}

INSTANTIATE_TEST_SUITE_P(Codes, SaveAtExit,
                         ::testing::Values(SaveCase{0, "40", "30"}, SaveCase{4, "40", "30"},
                                           SaveCase{12, "40", "30"}, SaveCase{5, "462", "30"},
                                           SaveCase{16, "0", "30"}, SaveCase{48, "0", "0"},
                                           SaveCase{-1, "40", "30"}),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                           const int code = info.param.alignf;
                           return "alignf" + std::string(code < 0 ? "Minus" : "") +
                                  std::to_string(code < 0 ? -code : code);
                         });

TEST(PluginSession, WithoutASettingsFileTheExitCreatesOneWithThePlace) {
  TempFolder folder;
  SessionRun run = RunScript(std::string(kHost) + "wait 1000\n", folder);
  EXPECT_EQ(run.settingsFile, "[plugin]\nxf=40\nyf=40\n");
}

TEST(PluginSession, ThePressedFaceMovesTheWindowWhichIsSavedWhereItStands) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) +
                    "wait 1000\npress left 41,41\nmove 141,241\nrelease left 141,241\nclose\n",
                folder);
  EXPECT_EQ(After(run, "move 141,241").window, (Rect{140, 240, 100, 14}));
  EXPECT_NE(run.settingsFile.find("xf=140\nyf=240\n"), std::string::npos) << run.settingsFile;
}

TEST(PluginSession, ARightButtonDragReleasedOffTheKnobEndsTheDrag) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) +
                    "wait 1000\npress right 43,45\nmove 60,45\nrelease right 300,300\nwait 1000\n",
                folder);
  EXPECT_EQ(After(run, "move 60,45").knob.left, 19);
  const Observation& released = After(run, "release right 300,300");
  EXPECT_EQ(released.knobHalf, "idle");
  EXPECT_FALSE(Form1 != nullptr && Form1->Dragging());
}

TEST(PluginSession, ADamagedSkinIsReportedAndThePluginGoesOn) {
  TempFolder folder;
  std::ofstream(folder.Path() + "quenbrel_back.bmp") << "BM this is no bitmap";
  SessionRun run = RunScript(std::string(kHost) + "wait 10\nanswer\nwait 2000\n", folder);
  const Observation& start = After(run, "start");
  ASSERT_EQ(start.boxes.size(), 1u);
  EXPECT_EQ(start.boxes[0].text, "Bitmap image is not valid.");
  EXPECT_EQ(start.boxes[0].caption, "quenbrel");
  EXPECT_TRUE(start.boxes[0].errorIcon);
  EXPECT_FALSE(start.windowExists);  // reported while the window was being created
  // The window is still created and shown; the settings were never read, so it keeps its
  // designed place.
  const Observation& shown = After(run, "answer");
  EXPECT_TRUE(shown.visible);
  EXPECT_TRUE(shown.docked);
  EXPECT_EQ(shown.window, (Rect{192, 107, 114, 33}));
  EXPECT_EQ(run.seen.back().boxes.size(), 1u);
}

TEST(PluginSession, AnUnwritableSettingsFolderIsReportedAtExit) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) + "unwritable-folder\nwait 1000\nclose\nanswer\n", folder);
  const Observation& last = run.seen.back();  // after the program's end
  ASSERT_EQ(last.boxes.size(), 1u);
  EXPECT_EQ(last.boxes[0].text, "Unable to write to " + run.folder + "quenbrel.ini.");
  EXPECT_TRUE(last.boxes[0].errorIcon);
  EXPECT_FALSE(run.settingsFileExists);
}

TEST(PluginSession, AfterTheShutdownQueryTicksAndPressesGoOnWithoutVolumeAccess) {
  TempFolder folder;
  SessionRun run = RunScript(
      std::string(kHost) +
          "mixer 65535 65535\nwait 1000\nquery-end-session\nvolume 0 0\nwait 1000\nclick 60,45\n"
          "press left 60,45\nmove 80,45\nrelease left 80,45\nwait 1000\n",
      folder);
  EXPECT_EQ(After(run, "wait 1000", 2).knob.left, 96);  // no read any more: the knob stays
  EXPECT_EQ(After(run, "click 60,45").knob.left, 20);   // the press still moves it
  EXPECT_EQ(After(run, "click 60,45").left, 0u);        // but sets no volume
}

TEST(PluginSession, WithoutAMixerTheKnobStaysAtVolumeZerosPlace) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) + "mixer none\nwait 1000\nclick 90,45\nwait 1000\n", folder);
  EXPECT_EQ(After(run, "wait 1000").knob.left, 2);
  EXPECT_EQ(After(run, "wait 1000").window, (Rect{40, 40, 100, 14}));
  EXPECT_EQ(After(run, "click 90,45").knob.left, 50);
  EXPECT_EQ(After(run, "wait 1000", 2).knob.left, 2);
}

TEST(PluginSession, AFailedReadKeepsTheKnobAtTheLastVolumeRead) {
  TempFolder folder;
  Script script =
      ParseScript(std::string(kHost) + "mixer 65535 65535\nwait 1000\nwait 1000\n", folder.Path());
  Session session(script, folder.Path());
  std::vector<Observation> seen;
  session.Run([&](const Observation& o) {
    seen.push_back(o);
    if (seen.size() == 2) {
      session.Multimedia().InjectFailure(
          platform::MmFailure::GetControlDetails(Session::kVolumeControl));
      session.Multimedia().ChangeControl(0, Session::kVolumeControl, {0, 0});
    }
  });
  ASSERT_EQ(seen.size(), 4u);  // start, two ticks, end
  EXPECT_EQ(seen[1].knob.left, 96);
  EXPECT_EQ(seen[2].knob.left, 96);
}

TEST(PluginSession, TheFirstTickLaysTheSliderOutAlsoAfterAPressBeforeIt) {
  TempFolder folder;
  // Before the first tick the window is 114 by 33 at 40, 40; client (50, 5) is on the track.
  SessionRun run = RunScript(std::string(kHost) + "mixer 0 0\nclick 90,45\nwait 1000\n", folder);
  EXPECT_EQ(After(run, "click 90,45").window, (Rect{40, 40, 114, 33}));
  const Observation& laidOut = After(run, "wait 1000");
  EXPECT_EQ(laidOut.window, (Rect{40, 40, 100, 14}));
  EXPECT_EQ(laidOut.knob.left, 50);
  EXPECT_EQ(laidOut.knobHalf, "idle");
}

}  // namespace
}  // namespace quenbrel::sim
