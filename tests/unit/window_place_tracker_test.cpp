#include "platform/window_place_tracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quenbrel::platform {
namespace {

constexpr bool kSynthetic = true;
constexpr bool kReal = false;

TEST(WindowPlaceTracker, WithoutAManagerOnlyMovesOfOthersAreReported) {
  WindowPlaceTracker tracker({40, 40});
  EXPECT_EQ(tracker.Configured(kReal, {40, 40}), std::nullopt);  // a resize where it stands
  tracker.Requested({100, 50});
  tracker.Requested({120, 60});
  // The events of both requests come after the second was made: neither is the user's.
  EXPECT_EQ(tracker.Configured(kReal, {100, 50}), std::nullopt);
  EXPECT_EQ(tracker.Configured(kReal, {120, 60}), std::nullopt);
  EXPECT_EQ(tracker.Configured(kReal, {300, 200}), (Point{300, 200}));
  EXPECT_EQ(tracker.Configured(kReal, {300, 200}), std::nullopt) << "once per place";
  EXPECT_EQ(tracker.Current(), (Point{300, 200}));
}

TEST(WindowPlaceTracker, InAFrameTheFramesPlaceCountsFromTheManagersReports) {
  WindowPlaceTracker tracker({40, 40});
  tracker.Reparented(false, {3, 20});  // a frame with a 20-pixel title bar and a 3-pixel border
  // Real events inside the frame say nothing of the place on the screen.
  EXPECT_EQ(tracker.Configured(kReal, {3, 20}), std::nullopt);
  // The manager reports the window's own root position: the frame stands where it was put.
  EXPECT_EQ(tracker.Configured(kSynthetic, {43, 60}), std::nullopt);
  // An Alt+drag of the frame.
  EXPECT_EQ(tracker.Configured(kSynthetic, {503, 420}), (Point{500, 400}));
  // The decorations change (a real event with the new offset), then the frame moves.
  EXPECT_EQ(tracker.Configured(kReal, {0, 0}), std::nullopt);
  EXPECT_EQ(tracker.Configured(kSynthetic, {500, 400}), std::nullopt);
  EXPECT_EQ(tracker.Configured(kSynthetic, {10, 10}), (Point{10, 10}));
  // Back on the root, real events are root positions again.
  tracker.Reparented(true, {10, 10});
  EXPECT_EQ(tracker.Configured(kReal, {10, 10}), std::nullopt);
  EXPECT_EQ(tracker.Configured(kReal, {11, 10}), (Point{11, 10}));
}

TEST(WindowPlaceTracker, AMoveOfTheUserOvertakesRequestsNotSeenYet) {
  WindowPlaceTracker tracker({0, 0});
  tracker.Requested({50, 50});  // a manager that never carries it out
  EXPECT_EQ(tracker.Configured(kSynthetic, {70, 80}), (Point{70, 80}));
  // A later report of the old request's place is a move, not the old request.
  EXPECT_EQ(tracker.Configured(kSynthetic, {50, 50}), (Point{50, 50}));
}

TEST(WindowPlaceTracker, OnlyTheLatestRequestsAreKept) {
  WindowPlaceTracker tracker({0, 0});
  for (int i = 1; i <= 100; ++i) tracker.Requested({i, 0});
  EXPECT_EQ(tracker.Configured(kReal, {1, 0}), (Point{1, 0})) << "long forgotten";
  for (int i = 1; i <= 100; ++i) tracker.Requested({i, 0});
  EXPECT_EQ(tracker.Configured(kReal, {100, 0}), std::nullopt);
}

}  // namespace
}  // namespace quenbrel::platform
