// The rectangle arithmetic behind composing only what can be seen.
#include "platform/visible_part.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace quenbrel {
namespace {

TEST(VisiblePart, PartOutsideIsTheBoundOfWhatTheKeptPartLeaves) {
  struct Case {
    Rect area, kept, outside;
  } cases[] = {
      {{0, 0, 100, 10}, {0, 0, 40, 10}, {40, 0, 60, 10}},     // kept on the left: the right rest
      {{0, 0, 100, 10}, {60, -5, 90, 30}, {0, 0, 60, 10}},    // kept on the right
      {{0, 0, 100, 10}, {30, 0, 40, 10}, {0, 0, 100, 10}},    // kept in the middle: both sides
      {{0, 0, 100, 10}, {0, 4, 100, 2}, {0, 0, 100, 10}},     // a band across: above and below
      {{0, 0, 100, 10}, {0, 0, 100, 4}, {0, 4, 100, 6}},      // the top rows kept
      {{0, 0, 100, 10}, {-5, -5, 200, 200}, {}},              // all kept
      {{0, 0, 100, 10}, {200, 0, 10, 10}, {0, 0, 100, 10}},   // none kept
      {{0, 0, 100, 10}, {}, {0, 0, 100, 10}},                 // nothing to keep
      {{}, {0, 0, 10, 10}, {}},                               // nothing left out
      {{INT32_MAX - 10, 0, 10, 1}, {INT32_MAX - 4, 0, 100, 1}, {INT32_MAX - 10, 0, 6, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PartOutside(c.area, c.kept), c.outside)
        << c.area.left << "," << c.area.top << " " << c.area.width << "x" << c.area.height;
  }
}

TEST(VisiblePart, AWindowIsClippedToItsParentsClientAreaAndTheScreen) {
  const Rect screen{0, 0, 1280, 800};
  struct Case {
    Rect window;
    std::optional<Rect> parent;
    Rect seen;
  } cases[] = {
      {{40, 340, 8192, 32}, Rect{0, 300, 1280, 120}, {0, 0, 1240, 32}},  // docked, host's width
      {{40, 340, 8192, 32}, Rect{0, 300, 600, 120}, {0, 0, 560, 32}},    // a narrower host
      {{-100, 340, 8192, 32}, Rect{-300, 300, 2000, 120}, {100, 0, 1280, 32}},  // screen's left
      {{100, 790, 50, 20}, std::nullopt, {0, 0, 50, 10}},                  // below the screen
      {{-2000, 0, 100, 14}, std::nullopt, {}},                             // wholly off it
      {{0, 0, 100, 14}, Rect{500, 500, 10, 10}, {}},                       // outside the host
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisiblePartOf(c.window, c.parent, screen), c.seen)
        << c.window.left << "," << c.window.top << " " << c.window.width << "x" << c.window.height;
  }
}

}  // namespace
}  // namespace quenbrel
