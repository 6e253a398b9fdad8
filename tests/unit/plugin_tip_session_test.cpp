// The slider's tip on the simulated desktop, through quenbrel-sim sessions: when it comes, what
// it says, how it follows the volume and when it goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/sim/sim_session.h"

namespace quenbrel::sim {
namespace {

// Docked at the host's top left: the slider is the screen's (40, 40, 100, 14) from the first
// tick on; (60, 45) lies on its track.
constexpr char kDocked[] = "host 0,0 1024x768\n";

struct TipRun {
  std::vector<Observation> seen;
  std::vector<std::optional<platform::SimDesktop::Tip>> tips;  // the desktop's, after each step
};

TipRun RunTipScript(const std::string& script) {
  const std::string folder = files::MakeTemporaryFolder("quenbrel-tip");
  TipRun run;
  {
    Session session(ParseScript(script, folder), folder);
    session.Run([&](const Observation& seen) {
      run.seen.push_back(seen);
      run.tips.push_back(session.Desktop().ShownTip());
    });
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return run;
}

// The tip after the n-th step of the script (1 is the first step).
std::optional<std::string> TipAfter(const TipRun& run, std::size_t step) {
  if (step >= run.seen.size()) {
    ADD_FAILURE() << "no step " << step;
    return std::nullopt;
  }
  return run.seen[step].tip;
}

TEST(PluginTip, ComesAfterTheHalfSecondRestWithTheStateOfTheLine) {
  struct Case {
    const char* mixer;
    const char* text;
  };
  const Case cases[] = {
      {"mixer 54394 54394\n", "quenbrel: 83 %"},
      {"mixer 54394 54394 mute on\n", "quenbrel: muted (83 %)"},
      // The knob shows the right channel, and so does the tip.
      {"mixer 0 32768\n", "quenbrel: 50 %"},
      {"mixer none\n", "quenbrel: no sound server"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TipRun run = RunTipScript(std::string(kDocked) + cases[i].mixer +
                     "wait 1000\nmove 60,45\nwait 499\nwait 1\nwait 3000\n");
    EXPECT_EQ(TipAfter(run, 3), std::nullopt) << "case " << i;
    EXPECT_EQ(TipAfter(run, 4), cases[i].text) << "case " << i;
    EXPECT_EQ(TipAfter(run, 5), cases[i].text) << "case " << i << ": it stays while resting";
    ASSERT_TRUE(run.tips[4].has_value()) << "case " << i;
    // Beside the slider, below it, by the pointer.
    EXPECT_EQ(run.tips[4]->beside, (Rect{60, 40, 80, 14})) << "case " << i;
    EXPECT_EQ(run.tips[4]->bounds.left, 60) << "case " << i;
    EXPECT_EQ(run.tips[4]->bounds.top, 56) << "case " << i;
  }
}

TEST(PluginTip, EachMoveStartsTheRestAgainAndNothingShowsBeforeTheFirstRead) {
  TipRun run = RunTipScript(std::string(kDocked) +
                   "mixer 54394 54394\nmove 60,45\nwait 600\nwait 400\n"
                   "move 70,45\nwait 300\nmove 75,45\nwait 300\nwait 200\n");
  EXPECT_EQ(TipAfter(run, 2), std::nullopt);  // the volume is not known before the first tick
  EXPECT_EQ(TipAfter(run, 3), std::nullopt);
  EXPECT_EQ(TipAfter(run, 7), std::nullopt);  // 300 ms after the last move
  EXPECT_EQ(TipAfter(run, 8), "quenbrel: 83 %");
}

TEST(PluginTip, FollowsTheVolumeWhileShown) {
  TipRun run = RunTipScript(std::string(kDocked) +
                   "mixer 54394 54394\nwait 1000\nmove 60,45\nwait 500\n"
                   "volume 32768 32768\nmute on\nwheel up 60,45\nvolume 1000 1000 quietly\n"
                   "wait 1000\nserver-lost\nwait 1000\n");
  EXPECT_EQ(TipAfter(run, 3), "quenbrel: 83 %");
  EXPECT_EQ(TipAfter(run, 4), "quenbrel: 50 %");  // at the change's notification
  EXPECT_EQ(TipAfter(run, 5), "quenbrel: muted (50 %)");
  EXPECT_EQ(TipAfter(run, 6), "quenbrel: muted (55 %)");  // a notch of the wheel: 5 %
  EXPECT_EQ(TipAfter(run, 7), "quenbrel: muted (55 %)");  // a change nobody told of...
  EXPECT_EQ(TipAfter(run, 8), "quenbrel: muted (2 %)");   // ...is told at the next tick
  EXPECT_EQ(TipAfter(run, 10), "quenbrel: no sound server");
}

TEST(PluginTip, GoesWhenThePointerLeavesOrAButtonIsPressed) {
  // Left after it came; left before it came (the window is told of a leave only while a tip is
  // shown, as on Windows); pressed on the track, and held there.
  TipRun run = RunTipScript(std::string(kDocked) +
                   "mixer 54394 54394\nwait 1000\nmove 60,45\nwait 500\nmove 300,300\n"
                   "move 60,45\nwait 100\nmove 300,300\nwait 1000\n"
                   "move 60,45\nwait 500\npress right 60,45\nwait 1000\nmove 65,45\nwait 1000\n"
                   "release right 65,45\nwait 500\nmove 66,45\nwait 500\n");
  EXPECT_EQ(TipAfter(run, 3), "quenbrel: 83 %");
  EXPECT_EQ(TipAfter(run, 4), std::nullopt);
  EXPECT_EQ(TipAfter(run, 8), std::nullopt);
  EXPECT_EQ(TipAfter(run, 10), "quenbrel: 83 %");
  EXPECT_EQ(TipAfter(run, 11), std::nullopt);  // pressed
  EXPECT_EQ(TipAfter(run, 14), std::nullopt);  // held and moved
  EXPECT_EQ(TipAfter(run, 16), std::nullopt);  // released, not moved since
  EXPECT_NE(TipAfter(run, 18), std::nullopt);  // rested again
}

TEST(PluginTip, GoesWhenTheWindowCloses) {
  TipRun run = RunTipScript(std::string(kDocked) + "wait 1000\nmove 60,45\nwait 500\nclose\n");
  EXPECT_EQ(TipAfter(run, 3), "quenbrel: 0 %");
  ASSERT_FALSE(run.tips.empty());
  EXPECT_EQ(run.tips.back(), std::nullopt);
}

}  // namespace
}  // namespace quenbrel::sim
