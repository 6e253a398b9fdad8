// The whole plug-in on the simulated desktop: the real program entry, form, timer, pointer
// handlers and audio component, driven through quenbrel-sim sessions.
#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/anchoring.h"
#include "app/plugin_window.h"
#include "app/settings.h"
#include "app/skins.h"
#include "app/slider_drawing.h"
#include "app/slider_geometry.h"
#include "framework/application.h"
#include "framework/bitmap.h"
#include "framework/bmp_encoder.h"
#include "framework/face.h"
#include "framework/image.h"
#include "tools/preview/form_preview.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "tests/unit/seen_face.h"
#include "tools/sim/sim_session.h"

namespace quenbrel::sim {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() : path_(files::MakeTemporaryFolder("quenbrel-session")) {}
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
  int exitStatus = -1;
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
    // Whatever a step changed, the screen shows the face the form composes now wherever the
    // window can be seen: no part that changed, or came into view, was left out.
    if (window != nullptr && window->presentCount > 0 && !Form1->NeedsPaint()) {
      EXPECT_TRUE(SeenFaceEquals(session.Desktop(), Form1->Handle(), Form1->ComposeFace()))
          << "after step " << observation.step;
    }
    if (each) each(observation, session);
  });
  run.settingsFile = session.SettingsFileText();
  run.settingsFileExists = session.SettingsFileExists();
  run.folder = session.PluginFolder();
  run.exitStatus = session.ExitStatus();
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

// What the preview draws for a folder's settings and skins at a volume: the form's first show and
// its first tick, docked on a desktop of its own.
Framebuffer CoreFace(const std::string& folder, std::uint16_t volume, Size screen,
                     Rect* windowOut = nullptr) {
  PreviewFace preview = RenderPreview({folder, volume, screen});
  if (windowOut != nullptr) *windowOut = preview.window;
  return preview.face;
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

// --free: no search for the host, so no box and no docking even where a host is there; the
// taskbar entry stays, as without a host, and the slider works as usual.
TEST(PluginSession, StartedFreeItStandsFreeWithoutABoxHostOrNot) {
  for (const std::string host : {"", kHost}) {
    TempFolder folder;
    SessionRun run = RunScript(host + "free\nmixer 0 0\nwait 1000\nclick 90,47\n", folder);
    for (const Observation& seen : run.seen) {
      EXPECT_TRUE(seen.boxes.empty()) << "host \"" << host << "\" step " << seen.step;
      if (!seen.windowExists) continue;
      EXPECT_FALSE(seen.docked) << "host \"" << host << "\" step " << seen.step;
      EXPECT_TRUE(seen.taskbarEntry) << "host \"" << host << "\" step " << seen.step;
    }
    EXPECT_EQ(After(run, "start").visible, true) << "host \"" << host << "\"";
    EXPECT_EQ(After(run, "wait 1000").window, (Rect{40, 40, 100, 14})) << "host \"" << host << "\"";
    EXPECT_EQ(LastStep(run).left, 33465u) << "host \"" << host << "\"";
    EXPECT_EQ(run.exitStatus, 0);
  }
}

// Offsets that would leave the track where nothing of it can be seen or pressed: the first
// layout moves the window the least that shows the whole track, says so once, and that place is
// held by the later ticks and saved. A place that hides only the frame stays as it is.
TEST(PluginSession, AnOffScreenPlaceIsMovedToShowTheTrackAndThatPlaceIsHeld) {
  struct Case {
    std::string setUp;
    Rect window;
    std::string saved;
    bool reported;
  };
  const std::vector<Case> cases = {
      {"free\nini xf=-99999\nini yf=5000\n", {-2, 754, 100, 14}, "xf=-2\nyf=754\n", true},
      {"free\nini xf=-2\nini yf=-2\n", {-2, -2, 100, 14}, "xf=-2\nyf=-2\n", false},
      // Measured from the right and bottom edges: the saved offsets are measured so too.
      {"free\nini alignf=12\nini xf=-3000\nini yf=-40\n",
       {927, 754, 100, 14},
       "xf=-3\nyf=0\n",
       true},
      // Docked into a host of 300 by 100 at 50,50: its client area is what must show the track.
      {"host 50,50 300x100\nini xf=500\nini yf=-20\n", {203, -2, 100, 14}, "xf=203\nyf=-2\n", true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TempFolder folder;
    ::testing::internal::CaptureStderr();
    SessionRun run = RunScript(
        "ini [plugin]\n" + cases[i].setUp + "mixer 32768 32768\nwait 1000\nwait 2000\n", folder);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(After(run, "wait 1000").window, cases[i].window) << "case " << i;
    EXPECT_EQ(LastStep(run).window, cases[i].window) << "case " << i;
    EXPECT_NE(run.settingsFile.find(cases[i].saved), std::string::npos)
        << "case " << i << ": " << run.settingsFile;
    const std::string report = "put the slider's track where it cannot be seen";
    const std::size_t first = said.find(report);
    EXPECT_EQ(first != std::string::npos, cases[i].reported) << "case " << i << ": " << said;
    if (first != std::string::npos) {
      EXPECT_EQ(said.find(report, first + 1), std::string::npos) << "case " << i << ": " << said;
    }
  }
}

// Settings that leave no slider, or a backwards one, are said once on stderr, at the start.
TEST(PluginSession, ADeadOrBackwardsSliderIsSaidOnceWithTheValueThatMakesIt) {
  struct Case {
    std::string ini;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"ini orientation=7\n", "quenbrel: orientation=7 shows no slider"},
      {"ini sx1=96\nini sx2=2\n", "quenbrel: sx1=96 lies past sx2=2"},
      {"ini sx1=2\n", ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TempFolder folder;
    ::testing::internal::CaptureStderr();
    RunScript(std::string(kHost) + "ini [plugin]\n" + cases[i].ini +
                  "wait 1000\nclick 60,47\nwait 2000\n",
              folder);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (cases[i].said.empty()) {
      EXPECT_EQ(said, "") << "case " << i;
      continue;
    }
    EXPECT_TRUE(said.starts_with(cases[i].said)) << "case " << i << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "case " << i << ": " << said;
  }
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

// An outside change redraws only the track between the knob's old and new place: after changes
// in both directions, in both orientations, the face is the one a fresh layout at that volume
// draws.
TEST(PluginSession, OutsideChangesRedrawTheTrackAsAFreshLayoutDoes) {
  for (const int orientation : {0, 1}) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    TempFolder folder;
    TBitmap track;
    track.SetSize(600, 28);
    for (int y = 0; y < 28; ++y) {
      for (int x = 0; x < 600; ++x)
        track.SetPixel(x, y, y < 14 ? 0x101010u * static_cast<std::uint32_t>(x % 16) : 0x2060C0u);
    }
    SaveBmpFile(folder.Path() + "quenbrel_back.bmp", track);
    std::ofstream(folder.Path() + "quenbrel.ini")
        << "[plugin]\norientation=" << orientation << "\nsx2=595\nxf=0\nyf=0\n";
    const std::uint16_t volumes[] = {30000, 25000, 35000, 34000};
    std::string script = std::string(kHost) + "wait 1000\n";
    for (const std::uint16_t v : volumes)
      script += "volume " + std::to_string(v) + " " + std::to_string(v) + "\n";
    SessionRun run = RunScript(script, folder);
    for (std::size_t i = 0; i < std::size(volumes); ++i) {
      EXPECT_EQ(run.faces.at(2 + i), CoreFace(folder.Path(), volumes[i], {1024, 768}))
          << "after volume " << volumes[i];
    }
  }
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

// The capture taken away in the middle of a drag (Alt+Tab, a prompt), the button still down: the
// hold ends as a release does, so the knob no longer follows the pointer and the timer runs again.
TEST(PluginSession, ADragWhoseCaptureIsTakenAwayEndsAsItsReleaseWould) {
  TempFolder folder;
  SessionRun run = RunScript(std::string(kHost) +
                                 "mixer 0 0\nwait 1000\npress left 44,45\ncapture-lost\n"
                                 "move 60,45\nvolume 65535 65535 quietly\nwait 999\nwait 1\n",
                             folder);
  EXPECT_EQ(After(run, "press left 44,45").knobHalf, "pressed");
  EXPECT_EQ(After(run, "capture-lost").knobHalf, "idle");
  const Observation& hovered = After(run, "move 60,45");
  EXPECT_EQ(hovered.knob.left, 2);
  EXPECT_EQ(hovered.left, 0u);
  // The timer restarted when the capture went: its tick comes one interval later.
  EXPECT_EQ(After(run, "wait 999").knob.left, 2);
  EXPECT_EQ(After(run, "wait 1").knob.left, 96);
}

// A host that refuses our window as its child (a shell of higher privilege): the slider stands
// free with its taskbar entry, and no box says the host is missing, since it is there.
TEST(PluginSession, AHostThatRefusesTheWindowLeavesItFreeStandingWithoutABox) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) + "host-refuses-children\nwait 1000\nclick 89,45\n", folder);
  const Observation& shown = After(run, "start");
  EXPECT_TRUE(shown.boxes.empty());
  EXPECT_FALSE(shown.docked);
  EXPECT_TRUE(shown.taskbarEntry);
  EXPECT_EQ(After(run, "click 89,45").left, 32768u);  // and it works as usual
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

// A 5.1 speaker line: the knob follows its right front channel, and a press sets all six.
TEST(PluginSession, OnASurroundLineTheKnobFollowsAndAPressSetsTheWholeSpeakerSet) {
  TempFolder folder;
  SessionRun run = RunScript(
      std::string(kHost) + "mixer 1000 65535 channels 6\nwait 1000\nclick 89,45\n", folder);
  EXPECT_EQ(After(run, "wait 1000").knob.left, 96);
  const Observation& set = After(run, "click 89,45");
  EXPECT_EQ(set.left, 32768u);
  EXPECT_EQ(set.right, 32768u);
  EXPECT_EQ(set.furtherChannels, (std::vector<std::uint32_t>{32768, 32768, 32768, 32768}));
  EXPECT_NE(FormatObservation(set).find("  mixer 32768 32768 32768 32768 32768 32768 mute off\n"),
            std::string::npos);
}

// A change of the mute state while the knob is held is not read, so a drag step, and a click
// before the next tick, write back the state the last read found.
TEST(PluginSession, TheMuteStateLastReadIsWrittenBack) {
  TempFolder folder;
  SessionRun run = RunScript(std::string(kHost) +
                                 "mixer 0 0 mute on\nwait 1000\npress left 43,45\nmute off\n"
                                 "move 60,45\nrelease left 60,45\nmute on\nmute off\nclick 90,45\n"
                                 "press left 90,45\nmute on\nrelease left 90,45\nclick 70,45\n",
                             folder);
  EXPECT_FALSE(After(run, "mute off").mute);
  EXPECT_TRUE(After(run, "move 60,45").mute);
  // Followed at once after the release: the click writes the state just read.
  EXPECT_FALSE(After(run, "click 90,45").mute);
  EXPECT_TRUE(After(run, "mute on", 2).mute);
  EXPECT_FALSE(After(run, "click 70,45").mute);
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
  // The face is the window's to drag; the ticks after it keep the place it was put at.
  const Observation& moved = After(run, "release left 900,700");
  EXPECT_EQ(moved.window, (Rect{first.window.left - 100, first.window.top - 20, 114, 33}));
  EXPECT_EQ(After(run, "wait 1000", 2).window, moved.window);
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

class SaveAtExit : public ::testing::TestWithParam<int> {};

// A window that the user never moved saves the offsets it was placed from, whatever alignf says
// and whether or not the first layout placed it (a close within the first second).
TEST_P(SaveAtExit, AWindowNotMovedSavesTheOffsetsAsRead) {
  const int alignf = GetParam();
  for (const std::string wait : {"wait 500", "wait 1000"}) {
    TempFolder folder;
    SessionRun run = RunScript(
        std::string(kHost) + "screen 1024x768\nini [plugin]\nini alignf=" + std::to_string(alignf) +
            "\nini xf=40\nini yf=30\nini ; kept\nini [other]\nini key=1\n" + wait + "\nclose\n",
        folder);
    EXPECT_EQ(run.settingsFile, "[plugin]\nalignf=" + std::to_string(alignf) +
                                    "\nxf=40\nyf=30\n; kept\n[other]\nkey=1\n")
        << wait;
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, SaveAtExit, ::testing::Values(0, 4, 12, 5, 16, 48, -1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           const int code = info.param;
                           return "alignf" + std::string(code < 0 ? "Minus" : "") +
                                  std::to_string(code < 0 ? -code : code);
                         });

// Moves by the window's own face and by the window manager: later layouts keep the new place,
// and the exit saves it, measured as alignf says. A centred or full axis keeps nothing of a move.
TEST(PluginSession, AMovedWindowStaysWhereItWasPutAndIsSavedThere) {
  struct Case {
    int alignf;
    std::string move;  // the steps that move the window
    Rect afterMove;    // where the move put it
    Rect afterLayout;  // where the next layout puts it
    std::string saved;
  };
  // alignf 12 anchors the 100x14 window at 1024-100-40, 768-14-30 = 884, 724.
  const std::string faceDrag = "press left 885,725\nmove 785,625\nrelease left 785,625\n";
  const std::vector<Case> cases = {
      {12, faceDrag, {784, 624, 100, 14}, {784, 624, 100, 14}, "xf=140\nyf=130\n"},
      {12, "wm-move 500,300\n", {500, 300, 100, 14}, {500, 300, 100, 14}, "xf=424\nyf=454\n"},
      // Centred horizontally (462 for 100 wide), from the bottom vertically.
      {13, "wm-move 500,300\n", {500, 300, 100, 14}, {462, 300, 100, 14}, "xf=462\nyf=454\n"},
      // Full width: left 0 and the screen's width whatever the move.
      {16, "wm-move 500,300\n", {500, 300, 1024, 14}, {0, 300, 1024, 14}, "xf=0\nyf=300\n"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    SessionRun run =
        RunScript(std::string(kHost) + "ini [plugin]\nini alignf=" + std::to_string(c.alignf) +
                      "\nini xf=40\nini yf=30\nmixer 32768 32768\nwait 1000\n" + c.move +
                      "volume 0 0 quietly\nwait 1000\nclose\n",
                  folder);
    const std::string lastMoveStep =
        c.move.substr(0, c.move.size() - 1)
            .substr(c.move.substr(0, c.move.size() - 1).rfind('\n') + 1);
    EXPECT_EQ(After(run, lastMoveStep).window, c.afterMove)
        << "alignf " << c.alignf << ": " << c.move;
    EXPECT_EQ(After(run, "volume 0 0 quietly").window, c.afterMove) << "alignf " << c.alignf;
    const Observation& laidOut = After(run, "wait 1000", 2);
    EXPECT_EQ(laidOut.knob.left, 2) << "alignf " << c.alignf;  // the tick did lay it out
    EXPECT_EQ(laidOut.window, c.afterLayout) << "alignf " << c.alignf;
    EXPECT_NE(run.settingsFile.find(c.saved), std::string::npos)
        << "alignf " << c.alignf << ": " << run.settingsFile;
  }
}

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

TEST(PluginSession, ADamagedSkinIsReportedAndTheBuiltInSkinTakesItsPlace) {
  TempFolder folder;
  std::ofstream(folder.Path() + "quenbrel_back.bmp") << "BM this is no bitmap";
  SessionRun run = RunScript(std::string(kHost) +
                                 "ini [plugin]\nini alignf=4\nini xf=30\nini yf=20\n"
                                 "mixer 65535 65535\nwait 10\nanswer\nwait 2000\n",
                             folder);
  const Observation& start = After(run, "start");
  ASSERT_EQ(start.boxes.size(), 1u);
  EXPECT_EQ(start.boxes[0].text, "Bitmap image is not valid.");
  EXPECT_EQ(start.boxes[0].caption, "quenbrel");
  EXPECT_TRUE(start.boxes[0].errorIcon);
  EXPECT_FALSE(start.windowExists);  // reported while the window was being created
  // Every setting was read: the window stands at xf, yf, then at its anchored place with the
  // built-in track, drawn as the core draws the built-in skin.
  const Observation& shown = After(run, "answer");
  EXPECT_TRUE(shown.visible);
  EXPECT_TRUE(shown.docked);
  EXPECT_EQ(shown.window, (Rect{30, 20, 114, 33}));
  EXPECT_EQ(LastStep(run).window, (Rect{1024 - 100 - 30, 20, 100, 14}));
  EXPECT_EQ(LastStep(run).knob.left, 96);
  TempFolder builtIn;
  std::ofstream(builtIn.Path() + "quenbrel.ini") << "[plugin]\nalignf=4\nxf=30\nyf=20\n";
  EXPECT_EQ(LastStepFace(run), CoreFace(builtIn.Path(), 65535, {1024, 768}));
  EXPECT_EQ(run.seen.back().boxes.size(), 1u);
  EXPECT_EQ(run.settingsFile, "[plugin]\nalignf=4\nxf=30\nyf=20\n");
}

// The box keeps the bitmap's words; the file and the reason go to the log.
TEST(PluginSession, ADamagedSkinIsNamedWithItsReasonInTheLog) {
  TempFolder folder;
  std::ofstream(folder.Path() + "quenbrel_slider.bmp") << "BM this is no bitmap";
  ::testing::internal::CaptureStderr();
  SessionRun run = RunScript(std::string(kHost) + "wait 10\nanswer\nwait 1000\n", folder);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(After(run, "start").boxes.size(), 1u);
  EXPECT_EQ(After(run, "start").boxes[0].text, "Bitmap image is not valid.");
  EXPECT_NE(log.find("quenbrel: the skin file " + folder.Path() +
                     "quenbrel_slider.bmp cannot be used (Bitmap image is not valid); the "
                     "built-in skin takes its place\n"),
            std::string::npos)
      << log;
}

#ifndef _WIN32
// A skin that is a FIFO without a writer, or a link to a device, would hold the start for ever
// (or fill the memory): each is refused at once as a damaged skin, saying what it is, and the
// built-in skin takes its place.
TEST(PluginSession, ASkinThatIsNoRegularFileIsReportedAtOnceAndTheBuiltInSkinTakesItsPlace) {
  TempFolder folder;
  const std::string back = folder.Path() + "quenbrel_back.bmp";
  const std::string slider = folder.Path() + "quenbrel_slider.bmp";
  ASSERT_EQ(::mkfifo(back.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", slider);
  ::testing::internal::CaptureStderr();
  SessionRun run = RunScript(std::string(kHost) + "mixer 65535 65535\nwait 10\nanswer\n"
                                                  "wait 10\nanswer\nwait 2000\n",
                             folder);
  const std::string log = ::testing::internal::GetCapturedStderr();
  const Observation& start = After(run, "start");
  ASSERT_EQ(start.boxes.size(), 1u);
  EXPECT_EQ(start.boxes[0].text,
            "Cannot open file \"" + back + "\". It is a FIFO, not a regular file.");
  const Observation& second = After(run, "answer");
  ASSERT_EQ(second.boxes.size(), 2u);
  EXPECT_EQ(second.boxes[1].text,
            "Cannot open file \"" + slider + "\". It is a character device, not a regular file.");
  EXPECT_EQ(LastStep(run).window, (Rect{40, 40, 100, 14}));
  EXPECT_EQ(LastStep(run).knob.left, 96);
  EXPECT_NE(log.find("quenbrel: the skin file " + back + " cannot be used"), std::string::npos)
      << log;
}
#endif

// A settings file over the limit is read as missing and never rewritten: that is said once, at
// the start, and the end claims no failed save, since none is tried.
TEST(PluginSession, ASettingsFileTooLargeIsSaidOnceAtTheStartAndNoSaveIsTried) {
  TempFolder folder;
  const std::string huge = "[plugin]\nxf=7\n;" + std::string(std::size_t{1} << 20, '-') + "\n";
  std::ofstream(folder.Path() + "quenbrel.ini", std::ios::binary) << huge;
  ::testing::internal::CaptureStderr();
  Session session(ParseScript(std::string(kHost) + "wait 10\nanswer\nwait 1000\nclose\n",
                              folder.Path()),
                  folder.Path());
  std::vector<Observation> seen;
  session.Run([&](const Observation& o) { seen.push_back(o); });
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string notice = session.PluginFolder() +
                             "quenbrel.ini is larger than 1048576 bytes: its settings are not "
                             "read and it is left as it is";
  const std::size_t said = log.find("quenbrel: " + notice + "\n");
  EXPECT_NE(said, std::string::npos) << log;
  EXPECT_EQ(log.find(notice, said + notice.size()), std::string::npos) << "said twice: " << log;
  EXPECT_EQ(log.find("Unable to write"), std::string::npos) << log;
  // The box only where the log reaches nobody (Windows).
  const std::size_t boxes = diagnostics::SeenByUser() ? 0 : 1;
  ASSERT_EQ(seen.back().boxes.size(), boxes);
  if (boxes == 1) {
    EXPECT_EQ(seen.back().boxes[0].text, notice);
  }
  EXPECT_EQ(session.SettingsFileText(), huge);
  EXPECT_EQ(session.ExitStatus(), 0);
}

TEST(PluginSession, AnUnwritableSettingsFolderIsReportedAtExitAndTheStatusSaysSo) {
  TempFolder folder;
  Session session(ParseScript(std::string(kHost) + "unwritable-folder\nwait 1000\nclose\nanswer\n",
                              folder.Path()),
                  folder.Path());
  std::vector<Observation> seen;
  session.Run([&](const Observation& o) { seen.push_back(o); });
  const Observation& closing = seen.at(seen.size() - 3);  // the box waits for its answer
  EXPECT_EQ(closing.step, "close");
  ASSERT_EQ(closing.boxes.size(), 1u);
  EXPECT_TRUE(closing.boxes[0].open);
  const Observation& last = seen.back();  // after the program's end
  ASSERT_EQ(last.boxes.size(), 1u);
  EXPECT_EQ(last.boxes[0].text, "Unable to write to " + session.PluginFolder() + "quenbrel.ini.");
  EXPECT_TRUE(last.boxes[0].errorIcon);
  EXPECT_FALSE(last.boxes[0].open);
  EXPECT_FALSE(session.SettingsFileExists());
  EXPECT_EQ(session.ExitStatus(), 1);
}

// After a termination signal or the display's end nobody may answer a box: a failed save is
// written to stderr and the program ends; the status tells what happened.
TEST(PluginSession, TheEndOfASignalOrALostDisplayNeverWaitsOnABoxAndItsStatusTellsTheTruth) {
  struct Case {
    std::string setup;
    std::string end;
    std::string stderrText;  // "" for none; "PATH" stands for the settings file's path
    int status;
  };
  const std::vector<Case> cases = {
      {"", "signal TERM", "", 0},
      {"", "signal INT", "", 0},
      {"unwritable-folder\n", "signal TERM", "quenbrel: Unable to write to PATH.\n", 1},
      {"", "display-lost", "", 3},
      {"unwritable-folder\n", "display-lost", "quenbrel: Unable to write to PATH.\n", 1},
      {"", "close", "", 0},
      {"", "query-end-session\nend-session", "", 0},
      {"unwritable-folder\n", "query-end-session\nend-session",
       "quenbrel: Unable to write to PATH.\n", 1},
      // The query alone: the program is then closed as at the script's end.
      {"unwritable-folder\n", "query-end-session", "quenbrel: Unable to write to PATH.\n", 1},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    Session session(ParseScript(std::string(kHost) + c.setup + "ini [plugin]\nini xf=$10\n" +
                                    "wait 1000\n" + c.end + "\n",
                                folder.Path()),
                    folder.Path());
    std::vector<Observation> seen;
    ::testing::internal::CaptureStderr();
    session.Run([&](const Observation& o) { seen.push_back(o); });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    std::string expected = c.stderrText;
    if (const std::size_t at = expected.find("PATH"); at != std::string::npos)
      expected.replace(at, 4, session.PluginFolder() + "quenbrel.ini");
    EXPECT_EQ(errors, expected) << c.setup << c.end;
    EXPECT_TRUE(seen.back().boxes.empty()) << c.setup << c.end;
    EXPECT_EQ(session.ExitStatus(), c.status) << c.setup << c.end;
    if (c.setup.empty()) {
      EXPECT_EQ(session.SettingsFileText(), "[plugin]\nxf=16\nyf=40\n") << c.end;
    }
  }
}

TEST(PluginSession, ASignalDuringADragReleasesThePointerAndKeepsTheDragsVolume) {
  TempFolder folder;
  Session session(
      ParseScript(std::string(kHost) + "mixer 0 0\nwait 1000\npress left 44,45\nmove 60,45\n"
                                       "signal TERM\n",
                  folder.Path()),
      folder.Path());
  std::vector<Observation> seen;
  session.Run([&](const Observation& o) { seen.push_back(o); });
  EXPECT_EQ(session.Desktop().Capture(), nullptr);
  EXPECT_EQ(seen.back().left, 11155u);  // the drag's volume, round(16 * 65535 / 94)
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(session.SettingsFileText(), "[plugin]\nxf=40\nyf=40\n");
}

// The user closed the window and the report of the failed save waits for an answer; then the
// session ends (a logout): the box gives way and the program ends.
TEST(PluginSession, ASignalEndsTheExitReportThatWaitsForTheUser) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) + "unwritable-folder\nwait 1000\nclose\nsignal TERM\n", folder);
  const Observation& closing = After(run, "close");
  ASSERT_EQ(closing.boxes.size(), 1u);
  EXPECT_TRUE(closing.boxes[0].open);
  EXPECT_EQ(run.seen.back().step, "end");
  EXPECT_EQ(run.exitStatus, 1);
}

// The exit's error report keeps the message loop running: the timer must not go on laying the
// half-destroyed window out under it.
TEST(PluginSession, NoTickRunsWhileTheExitReportWaitsForItsAnswer) {
  TempFolder folder;
  SessionRun run = RunScript(std::string(kHost) +
                                 "unwritable-folder\nmixer 65535 65535\nwait 1000\n"
                                 "volume 0 0 quietly\nclose\nwait 3000\nanswer\n",
                             folder);
  EXPECT_EQ(After(run, "wait 1000").knob.left, 96);
  const Observation& underTheBox = After(run, "wait 3000");
  ASSERT_EQ(underTheBox.boxes.size(), 1u);
  EXPECT_TRUE(underTheBox.boxes[0].open);
  EXPECT_EQ(underTheBox.knob.left, 96);
}

// A component of the form that waits on the message loop while it is destroyed, as a player
// waiting for its device to close does.
class PumpsWhileDestroyed : public TComponent {
 public:
  PumpsWhileDestroyed(platform::SimDesktop& desktop, const TImage& knob, std::int32_t& knobLeft)
      : desktop_(desktop), knob_(knob), knobLeft_(knobLeft) {}
  ~PumpsWhileDestroyed() override {
    // A tick that came due just now, for every hidden window (the timer's among them).
    for (const auto* window : desktop_.Windows()) {
      if (window->kind == platform::WindowKind::kUtility && !window->destroyed)
        desktop_.Post({window->handle, WM_TIMER, 1, 0});
    }
    if (Application != nullptr) Application->ProcessMessages();
    knobLeft_ = knob_.Left();
  }

 private:
  platform::SimDesktop& desktop_;
  const TImage& knob_;
  std::int32_t& knobLeft_;
};

TEST(PluginSession, NoHandlerRunsWhileTheFormsComponentsAreDestroyed) {
  TempFolder folder;
  std::int32_t knobLeftAfterPumping = -1;
  Session session(
      ParseScript(std::string(kHost) + "mixer 65535 65535\nwait 1000\nvolume 0 0 quietly\n",
                  folder.Path()),
      folder.Path());
  session.Run([&](const Observation& o) {
    if (o.step == "start")
      CreateComponent<PumpsWhileDestroyed>(*Form1, session.Desktop(), *Form1->img2,
                                           knobLeftAfterPumping);
  });
  EXPECT_EQ(knobLeftAfterPumping, 96);  // the tick found no timer running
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

// A logoff that another program cancels: the component freed itself at the query, and the form
// makes it again, so the knob follows the volume and presses set it as before.
TEST(PluginSession, AfterACancelledEndOfTheSessionTheSliderFollowsAndSetsTheVolumeAgain) {
  TempFolder folder;
  SessionRun run = RunScript(std::string(kHost) +
                                 "mixer 65535 65535\nwait 1000\nquery-end-session\n"
                                 "end-session cancelled\nvolume 0 0\nwait 1000\nclick 60,45\n",
                             folder);
  EXPECT_EQ(After(run, "wait 1000", 2).knob.left, 2);  // read again: volume 0
  EXPECT_EQ(After(run, "click 60,45").knob.left, 20);
  EXPECT_EQ(After(run, "click 60,45").left, 12549u);  // set again: round(18 * 65535 / 94)
  EXPECT_EQ(After(run, "click 60,45").right, 12549u);
  EXPECT_TRUE(run.seen.back().boxes.empty());
}

TEST(PluginSession, WithoutAMixerTheKnobStaysAtVolumeZerosPlace) {
  TempFolder folder;
  SessionRun run =
      RunScript(std::string(kHost) + "mixer none\nwait 1000\nclick 90,45\nwait 1000\n", folder);
  EXPECT_EQ(After(run, "wait 1000").knob.left, 2);
  EXPECT_EQ(After(run, "wait 1000").window, (Rect{40, 40, 100, 14}));
  // The set went nowhere: the knob does not move, to snap back at the next tick.
  EXPECT_EQ(After(run, "click 90,45").knob.left, 2);
  EXPECT_EQ(After(run, "wait 1000", 2).knob.left, 2);
}

// A set the mixer refuses (the server gone between two ticks) moves nothing: not a press, not
// a drag step, not the wheel; the knob stays where the last read put it.
TEST(PluginSession, ARefusedSetLeavesTheKnobWhereTheLastReadPutIt) {
  TempFolder folder;
  Script script = ParseScript(std::string(kHost) +
                                  "mixer 32768 32768\nwait 1000\nclick 60,45\npress left 49,45\n"
                                  "move 80,45\nrelease left 80,45\nwheel up 60,45\n",
                              folder.Path());
  Session session(script, folder.Path());
  std::vector<Observation> seen;
  session.Run([&](const Observation& o) {
    seen.push_back(o);
    if (seen.size() == 2) {
      session.Multimedia().InjectFailure(
          platform::MmFailure::SetControlDetails(Session::kVolumeControl));
    }
  });
  ASSERT_EQ(seen.size(), 8u);  // start, six steps, end
  const std::int32_t read = seen[1].knob.left;
  for (std::size_t step = 2; step < 7; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(seen[step].knob.left, read);
    EXPECT_EQ(seen[step].left, 32768u);
  }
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

// The variable that names the system's temporary folder, and setting it.
#ifdef _WIN32
constexpr const char* kTemporaryFolderVariable = "TMP";
void SetVariable(const char* name, const char* value) { ::_putenv_s(name, value); }
void UnsetVariable(const char* name) { ::_putenv_s(name, ""); }
#else
constexpr const char* kTemporaryFolderVariable = "TMPDIR";
void SetVariable(const char* name, const char* value) { ::setenv(name, value, 1); }
void UnsetVariable(const char* name) { ::unsetenv(name); }
#endif

// quenbrel-sim itself: the folder it runs the plug-in in lies under the system's temporary folder
// ($TMPDIR) and is gone at the end unless kept; every step prints its block, a close too.
class ScriptFileRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* saved = std::getenv(kTemporaryFolderVariable)) savedTmpdir_ = saved;
    SetVariable(kTemporaryFolderVariable, tmpdir_.Path().c_str());
    script_ = tmpdir_.Path() + "session.txt";
    std::ofstream(script_) << "host 0,0 1024x768\nini [plugin]\nwait 1000\nclose\n";
  }
  void TearDown() override {
    if (savedTmpdir_) {
      SetVariable(kTemporaryFolderVariable, savedTmpdir_->c_str());
    } else {
      UnsetVariable(kTemporaryFolderVariable);
    }
  }
  std::vector<std::string> FoldersMade() const {
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(tmpdir_.Path())) {
      if (entry.is_directory()) made.push_back(entry.path().string());
    }
    return made;
  }

  TempFolder tmpdir_;
  std::optional<std::string> savedTmpdir_;
  std::string script_;
};

TEST_F(ScriptFileRun, PrintsEveryStepAndLeavesNothingBehind) {
  std::ostringstream out, err;
  EXPECT_EQ(RunScriptFile(script_, out, err), 0) << err.str();
  const std::string printed = out.str();
  EXPECT_NE(printed.find("> wait 1000\n  window 40 40 100 14 parent host visible"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("> close\n  window none"), std::string::npos) << printed;
  EXPECT_NE(printed.find("> end\n"), std::string::npos) << printed;
  // The folder is gone at the end, so its path is not printed.
  EXPECT_NE(printed.find("exit status 0\nsettings file quenbrel.ini:\n[plugin]\nxf=40\nyf=40\n"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find(tmpdir_.Path()), std::string::npos) << printed;
  EXPECT_TRUE(FoldersMade().empty());
  EXPECT_EQ(err.str(), "");
}

TEST_F(ScriptFileRun, KeepsItsFolderWhenAsked) {
  std::ostringstream out, err;
  EXPECT_EQ(RunScriptFile(script_, out, err, {.keepFolder = true}), 0) << err.str();
  const std::vector<std::string> made = FoldersMade();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(err.str(), "quenbrel-sim: kept " + fs::path(made[0]).make_preferred().string() + "\n");
  EXPECT_NE(out.str().find("settings file " + fs::path(made[0]).make_preferred().string()),
            std::string::npos)
      << out.str();
  EXPECT_TRUE(fs::exists(made[0] + "/quenbrel.ini"));
}

// The wheel over the window at 40, 40 (client 20, 7, off the knob), from volume 32768.
TEST(PluginSession, TheWheelStepsTheVolumeATwentiethPerNotchAndRedrawsAtOnce) {
  struct Case {
    std::string wheel;
    std::uint32_t volume;
  };
  const std::vector<Case> cases = {
      {"wheel up 60,47", 36045},     // 32768 + 3276.75
      {"wheel down 60,47", 29491},   // 32768 - 3276.75
      {"wheel right 60,47", 36045},  // the horizontal wheel: right louder
      {"wheel left 60,47", 29491},   //   and left softer
      {"wheel up 60,47 3", 42599},   // each notch steps from the last, rounded: 42598.75
      {"wheel up 60,47 11", 65535},  // clamped at full
      {"wheel down 60,47 11", 0},    // and at silence
      {"wheel up 42,42", 36045},     // over the knob itself
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TempFolder folder;
    SessionRun run = RunScript(
        std::string(kHost) + "mixer 32768 32768 mute on\nwait 1000\n" + cases[i].wheel + "\n",
        folder);
    const Observation& turned = After(run, cases[i].wheel);
    EXPECT_EQ(turned.left, cases[i].volume) << "case " << i;
    EXPECT_EQ(turned.right, cases[i].volume) << "case " << i;
    EXPECT_TRUE(turned.mute) << "case " << i;  // the mute state last read
    // Knob and track already show the new volume, before any tick.
    EXPECT_EQ(LastStepFace(run),
              CoreFace(folder.Path(), static_cast<std::uint16_t>(cases[i].volume), {1024, 768}))
        << "case " << i;
  }
}

TEST(PluginSession, TheWheelStepsFromWhereAPressPutTheKnobAndTheTickKeepsIt) {
  TempFolder folder;
  // The click at client x 49 sets 32768; the notch steps from there, and the tick that reads
  // the value back finds the knob in place.
  SessionRun run = RunScript(
      std::string(kHost) + "mixer 0 0\nwait 1000\nclick 89,45\nwheel down 60,47\nwait 1000\n",
      folder);
  EXPECT_EQ(After(run, "wheel down 60,47").left, 29491u);
  EXPECT_EQ(After(run, "wait 1000", 2).knob, After(run, "wheel down 60,47").knob);
}

TEST(PluginSession, TheVerticalSliderTakesTheWheelToo) {
  TempFolder folder;
  SessionRun run = RunScript(std::string(kHost) +
                                 "ini [plugin]\nini orientation=1\nmixer 0 0\nwait 1000\n"
                                 "wheel up 45,80 10\n",
                             folder);
  const Observation& turned = After(run, "wheel up 45,80 10");
  EXPECT_EQ(turned.left, 32770u);  // ten notches from 0, each rounded up by a quarter
  EXPECT_EQ(LastStepFace(run), CoreFace(folder.Path(), 32770, {1024, 768}));
}

TEST(PluginSession, TheWheelDoesNothingWhileTheKnobIsHeldOrWithoutASlider) {
  TempFolder held;
  SessionRun dragging = RunScript(
      std::string(kHost) + "mixer 0 0\nwait 1000\npress left 43,45\nwheel up 43,45\n", held);
  EXPECT_EQ(After(dragging, "wheel up 43,45").left, 0u);
  TempFolder none;
  SessionRun noSlider = RunScript(
      std::string(kHost) + "ini [plugin]\nini orientation=2\nwait 1000\nwheel up 60,47\n", none);
  EXPECT_EQ(After(noSlider, "wheel up 60,47").left, 0u);
}

}  // namespace
}  // namespace quenbrel::sim
