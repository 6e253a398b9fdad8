/*
 * Exercises the windowing backend's blocking and timed waits against the real clock, with posts
 * and timer ticks arriving through one queue.
 */
#include "platform/null/null_windowing.h"

#include <gtest/gtest.h>

#include <thread>

namespace quenbrel::platform {
namespace {

using namespace std::chrono_literals;

TEST(NullWindowingTest, APostFromAnotherThreadEndsTheWaitAndATimerTicksInTheSameQueue) {
  NullWindowing windowing;
  const HWND window = windowing.Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  ASSERT_NE(window, nullptr);
  // The post may land before or during Next; the test passes either way, since the message stays
  // queued until taken.
  std::thread poster([&] { windowing.Post({window, WM_USER, 7, 0}); });
  const Message posted = windowing.Next();
  poster.join();
  EXPECT_EQ(posted.message, WM_USER);
  EXPECT_EQ(posted.wParam, 7u);

  windowing.SetTimer(window, 3, 1);
  const Message tick = windowing.Next();
  EXPECT_EQ(tick.message, WM_TIMER);
  EXPECT_EQ(tick.window, window);
  EXPECT_EQ(tick.wParam, 3u);
  windowing.Destroy(window);
  Message none;
  // The 1 ms timer was never killed, so Destroy itself must leave no tick behind.
  EXPECT_FALSE(windowing.Peek(none));
}

TEST(NullWindowingTest, AWaitWithADeadlineEndsEmptyOnceItHasPassed) {
  NullWindowing windowing;
  EXPECT_FALSE(windowing.NextBefore(NullWindowing::Clock::now()).has_value());
  EXPECT_FALSE(windowing.NextBefore(NullWindowing::Clock::now() + 5ms).has_value());
}

}  // namespace
}  // namespace quenbrel::platform
