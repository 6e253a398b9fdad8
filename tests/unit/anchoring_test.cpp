#include "app/anchoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace quenbrel {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr Size kScreen{1024, 768};

TEST(ComputeAnchoredBounds, ConvertsByCode) {
  struct Case {
    std::int32_t x, y, w, h;
    Size screen;
    std::int32_t code;
    Rect expected;
  };
  const std::vector<Case> cases = {
      {40, 40, 100, 14, kScreen, 0, {40, 40, 100, 14}},
      {40, 40, 100, 14, kScreen, 3, {40, 40, 100, 14}},
      {40, 40, 100, 14, kScreen, 4, {884, 40, 100, 14}},    // from the right edge
      {884, 40, 100, 14, kScreen, 4, {40, 40, 100, 14}},    // and back
      {40, 30, 100, 14, kScreen, 12, {884, 724, 100, 14}},  // right and bottom
      {40, 30, 100, 14, kScreen, 9, {40, 724, 100, 14}},    // left and bottom
      {40, 30, 115, 14, kScreen, 5, {454, 30, 115, 14}},    // 454.5 -> 454
      {999, 30, 115, 14, kScreen, 5, {454, 30, 115, 14}},   // centring ignores x
      {40, 30, 113, 14, kScreen, 5, {456, 30, 113, 14}},    // 455.5 -> 456
      {40, 30, 101, 14, {100, 768}, 5, {0, 30, 101, 14}},   // -1/2 -> 0
      {40, 30, 103, 14, {100, 768}, 5, {-2, 30, 103, 14}},  // -3/2 -> -2
      {40, 30, 100, 15, kScreen, 10, {40, 376, 100, 15}},   // 376.5 -> 376
      {40, 30, 100, 14, kScreen, 13, {462, 724, 100, 14}},  // centred, bottom
      {40, 30, 100, 14, kScreen, 14, {884, 377, 100, 14}},  // right, centred
      {40, 30, 115, 13, kScreen, 15, {454, 378, 115, 13}},  // 377.5 -> 378
      {40, 40, 100, 14, kScreen, 16, {0, 40, 1024, 14}},    // full width
      {40, 30, 100, 14, kScreen, 28, {0, 724, 1024, 14}},   // full width, bottom
      {40, 40, 100, 14, kScreen, 32, {40, 0, 100, 768}},    // full height
      {40, 40, 100, 14, kScreen, 36, {884, 0, 100, 768}},   // full height, right
      {40, 40, 100, 14, kScreen, 48, {0, 0, 1024, 768}},    // full screen
      {40, 40, 100, 14, kScreen, 100, {0, 0, 1024, 768}},
      {40, 40, 100, 14, kScreen, -1, {40, 40, 100, 14}},  // no rule at all
      {40, 40, 100, 14, kScreen, kMin, {40, 40, 100, 14}},
      // Differences beyond 32 bits wrap: 924 - INT32_MIN is INT32_MIN + 924, and back.
      {kMin, 40, 100, 14, kScreen, 4, {kMin + 924, 40, 100, 14}},
      {kMin + 924, 40, 100, 14, kScreen, 4, {kMin, 40, 100, 14}},
      // Intermediates beyond 32 bits, results within.
      {kMax, kMin, kMin, kMax, kScreen, 12, {1025, 769, kMin, kMax}},
      // (INT32_MAX - INT32_MIN) / 2 = 2^31 - 1/2 goes to the even 2^31, which wraps.
      {0, 0, kMin, 14, {kMax, 768}, 5, {kMin, 0, kMin, 14}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(ComputeAnchoredBounds(c.x, c.y, c.w, c.h, c.screen, c.code), c.expected)
        << "case " << i << " (code " << c.code << ")";
  }
}

// A placement from stored offsets followed by a save of the placed window gives offsets that
// place the window at the same spot again; where both directions are measured from an edge, the
// saved offsets are the stored ones.
TEST(ComputeAnchoredBounds, SaveOfAPlacementPlacesTheSame) {
  std::vector<std::int32_t> codes;
  for (std::int32_t code = 0; code < 64; ++code) codes.push_back(code);
  for (std::int32_t code : {-1, -2, -16, -33, -64, 64, 100, kMin, kMax}) codes.push_back(code);
  const std::vector<std::int32_t> edgeCodes = {0, 1, 2, 3, 4, 6, 8, 9, 12, -1, -48, kMin};
  const std::int32_t offsets[] = {0, 40, -40, 5000, kMin, kMax, kMin + 1};
  const Size windows[] = {{100, 14}, {115, 13}, {kMax, kMin}};

  for (std::int32_t code : codes) {
    const bool edgeMeasured =
        std::find(edgeCodes.begin(), edgeCodes.end(), code) != edgeCodes.end();
    for (std::int32_t x : offsets) {
      for (std::int32_t y : offsets) {
        for (Size window : windows) {
          const Rect placed =
              ComputeAnchoredBounds(x, y, window.width, window.height, kScreen, code);
          const Rect saved = ComputeAnchoredBounds(placed.left, placed.top, placed.width,
                                                   placed.height, kScreen, code);
          const Rect placedAgain = ComputeAnchoredBounds(saved.left, saved.top, window.width,
                                                         window.height, kScreen, code);
          EXPECT_EQ(placedAgain, placed) << "code " << code << " x " << x << " y " << y;
          if (edgeMeasured) {
            EXPECT_EQ(saved.left, x) << "code " << code << " x " << x;
            EXPECT_EQ(saved.top, y) << "code " << code << " y " << y;
          }
        }
      }
    }
  }
}

TEST(OffsetsForWindowPlace, ConvertsThePlaceByTheAnchoring) {
  struct Case {
    std::int32_t alignf;
    Rect window;
    Point offsets;
  };
  const std::vector<Case> cases = {
      {0, {40, 40, 100, 14}, {40, 40}},
      {4, {884, 40, 100, 14}, {40, 40}},      // measured from the right edge
      {12, {884, 724, 100, 14}, {40, 30}},    // right and bottom
      {5, {454, 40, 115, 14}, {454, 40}},     // centred: the centred place, whatever the window's
      {5, {10, 40, 115, 14}, {454, 40}},      //   left
      {16, {0, 40, 1024, 14}, {0, 40}},       // full width
      {48, {0, 0, 1024, 768}, {0, 0}},        // the whole screen
      {-1, {884, 724, 100, 14}, {884, 724}},  // no conversion
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OffsetsForWindowPlace(c.alignf, c.window, kScreen), c.offsets)
        << "alignf " << c.alignf << " left " << c.window.left;
  }
}

// The built-in skin's window, 100 by 14, whose track is x 2..96, y 2..13 of it.
constexpr Rect kTrack{2, 2, 95, 12};
constexpr Rect kArea{0, 0, 1024, 768};

TEST(PlaceReachingTrack, MovesTheLeastThatShowsTheWholeTrack) {
  struct Case {
    Rect place;
    Rect track;
    Rect area;
    Rect expected;
  };
  const std::vector<Case> cases = {
      {{40, 40, 100, 14}, kTrack, kArea, {40, 40, 100, 14}},         // on the screen
      {{-2, -2, 100, 14}, kTrack, kArea, {-2, -2, 100, 14}},         // the frame past the edge
      {{927, 754, 100, 14}, kTrack, kArea, {927, 754, 100, 14}},     // the track's last pixels
      {{-3, 40, 100, 14}, kTrack, kArea, {-2, 40, 100, 14}},         // one column off the left
      {{928, 755, 100, 14}, kTrack, kArea, {927, 754, 100, 14}},     // off the right and bottom
      {{-99999, 5000, 100, 14}, kTrack, kArea, {-2, 754, 100, 14}},  // nothing seen at all
      {{kMin, kMax, 100, 14}, kTrack, kArea, {-2, 754, 100, 14}},    // the ends of the range
      {{kMax, kMin, 100, 14}, kTrack, kArea, {927, -2, 100, 14}},
      {{40, 40, 100, 14}, kTrack, {0, 0, 50, 768}, {-2, 40, 100, 14}},      // longer than the area
      {{40, 40, 100, 14}, kTrack, {100, 50, 200, 100}, {98, 48, 100, 14}},  // an area not at 0
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(PlaceReachingTrack(c.place, c.track, c.area), c.expected) << "case " << i;
  }
}

TEST(PlaceAnchored, BringsTheTrackOntoTheScreenAndSaysWhetherItMoved) {
  struct Case {
    Point offsets;
    std::int32_t alignf;
    std::optional<Rect> track;
    Rect area;
    Rect expected;
    bool moved;
  };
  const std::vector<Case> cases = {
      {{40, 40}, 0, kTrack, kArea, {40, 40, 100, 14}, false},
      {{-99999, 5000}, 0, kTrack, kArea, {-2, 754, 100, 14}, true},
      {{-99999, 5000}, 0, std::nullopt, kArea, {-99999, 5000, 100, 14}, false},  // no slider
      {{-99999, 5000}, 0, kTrack, {}, {-99999, 5000, 100, 14}, false},           // no area known
      {{-50, 40}, 4, kTrack, kArea, {927, 40, 100, 14}, true},    // from the right: 974 is off
      {{40, 5000}, 16, kTrack, kArea, {0, 754, 1024, 14}, true},  // full width, off the bottom
      {{40, 40}, 48, kTrack, kArea, {0, 0, 1024, 768}, false},
      // Docked into a host whose client area is 300 by 100: measured from the screen's right
      // edge, 40 puts the window far past the host's.
      {{40, 40}, 4, kTrack, {0, 0, 300, 100}, {203, 40, 100, 14}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    TControl window;
    window.SetWidth(100);
    window.SetHeight(14);
    EXPECT_EQ(PlaceAnchored(c.offsets, c.alignf, window, kScreen, c.track, c.area), c.moved)
        << "case " << i;
    EXPECT_EQ(window.BoundsRect(), c.expected) << "case " << i;
  }
}

}  // namespace
}  // namespace quenbrel
