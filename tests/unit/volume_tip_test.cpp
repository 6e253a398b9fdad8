#include "app/volume_tip.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tip_placement.h"

namespace quenbrel {
namespace {

TEST(VolumeTip, PercentIsTheKnobsVolumeRoundedToTheNearest) {
  struct Case {
    std::uint16_t volume;
    int percent;
  };
  // 327 and 328 lie on either side of half a per cent.
  const Case cases[] = {{0, 0}, {327, 0}, {328, 1}, {32767, 50}, {54394, 83}, {65207, 99},
                        {65208, 100}, {65535, 100}};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(VolumePercent(cases[i].volume), cases[i].percent) << "case " << i;
}

TEST(VolumeTip, TextSaysEachStateOfTheMasterLine) {
  struct Case {
    MasterLineState state;
    std::string text;
  };
  const Case cases[] = {
      {{MasterLineKnown::kVolumeAndMute, 54394, false}, "quenbrel: 83 %"},
      {{MasterLineKnown::kVolumeAndMute, 54394, true}, "quenbrel: muted (83 %)"},
      {{MasterLineKnown::kVolumeAndMute, 0, true}, "quenbrel: muted (0 %)"},
      // Without a mute control there is no mute state to tell, whatever was last read.
      {{MasterLineKnown::kVolume, 65535, true}, "quenbrel: 100 %"},
      {{MasterLineKnown::kNoServer, 54394, true}, "quenbrel: no sound server"},
      {{MasterLineKnown::kNothingYet, 54394, false}, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(VolumeTipText("quenbrel", cases[i].state), cases[i].text) << "case " << i;
}

TEST(TipPlacement, BelowBesideElseAboveAndAlwaysOnTheScreen) {
  struct Case {
    Rect beside;
    Point at;
  };
  const Rect screen{0, 0, 1024, 768};
  const Size tip{100, 16};
  const Case cases[] = {
      {{40, 40, 100, 14}, {40, 56}},      // below, left edges together
      {{40, 740, 100, 14}, {40, 722}},    // no room below: above
      {{40, 750, 100, 18}, {40, 732}},    // the slider's bottom at the screen's: above
      {{980, 40, 44, 14}, {924, 56}},     // moved left to stay on the screen
      {{-60, 40, 100, 14}, {0, 56}},      // a slider partly off the left edge
      {{40, 0, 100, 768}, {40, 770}},     // no room either way: below, off the screen
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(platform::PlaceTip(tip, cases[i].beside, screen), cases[i].at) << "case " << i;
}

}  // namespace
}  // namespace quenbrel
