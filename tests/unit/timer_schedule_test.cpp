/*
 * Drives a TimerSchedule with made-up time points instead of a running clock, so a test says
 * exactly when a tick falls due and none has to sleep. A timer's cycle is Set, then TakeDue at or
 * after its due time, then TickTaken, which lets it come due again. Window and id together name a
 * timer, so the same id on two windows means two timers.
 */
#include "platform/timer_schedule.h"

#include <gtest/gtest.h>

namespace quenbrel::platform {
namespace {

using namespace std::chrono_literals;
using Clock = TimerSchedule::Clock;

const Clock::time_point kStart{};
const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{1});
const HWND kOther = reinterpret_cast<HWND>(std::uintptr_t{2});

TEST(TimerScheduleTest, FirstTickComesOneIntervalAfterSet) {
  TimerSchedule timers;
  timers.Set(kWindow, 7, 100, kStart);
  EXPECT_EQ(timers.NextDue(), kStart + 100ms);
  EXPECT_TRUE(timers.TakeDue(kStart + 99ms).empty());
  std::vector<TimerSchedule::Tick> ticks = timers.TakeDue(kStart + 100ms);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].window, kWindow);
  EXPECT_EQ(ticks[0].id, 7u);
}

TEST(TimerScheduleTest, APendingTickHoldsBackTheNextAndTheCadenceStays) {
  TimerSchedule timers;
  timers.Set(kWindow, 1, 100, kStart);
  ASSERT_EQ(timers.TakeDue(kStart + 100ms).size(), 1u);
  EXPECT_FALSE(timers.NextDue().has_value()) << "a timer with a pending tick needs no wake-up";
  EXPECT_TRUE(timers.TakeDue(kStart + 250ms).empty()) << "at most one tick pending";
  // The due times stay on the grid 100, 200, 300. The one at 200 passed while the tick was
  // pending, so the next is 300, not 260 + 100 = 360.
  timers.TickTaken(kWindow, 1, kStart + 260ms);
  EXPECT_EQ(timers.NextDue(), kStart + 300ms) << "missed ticks are dropped, the cadence is kept";
  EXPECT_EQ(timers.TakeDue(kStart + 300ms).size(), 1u);
}

TEST(TimerScheduleTest, ShortIntervalsAreRaisedToTheMinimum) {
  TimerSchedule timers;
  timers.Set(kWindow, 1, 0, kStart);
  EXPECT_EQ(timers.NextDue(),
            kStart + std::chrono::milliseconds(TimerSchedule::kMinimumIntervalMs));
}

TEST(TimerScheduleTest, SetRestartsAndKillStopsOnlyItsTimer) {
  TimerSchedule timers;
  timers.Set(kWindow, 1, 100, kStart);
  timers.Set(kWindow, 2, 100, kStart);
  timers.Set(kOther, 1, 100, kStart);
  timers.Set(kWindow, 1, 100, kStart + 50ms);  // restarted: due at 150
  timers.Kill(kWindow, 2);
  std::vector<TimerSchedule::Tick> ticks = timers.TakeDue(kStart + 100ms);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].window, kOther);
  // The tick just taken for kOther is still pending, so only the restarted timer counts.
  EXPECT_EQ(timers.NextDue(), kStart + 150ms);
  timers.KillAll(kWindow);
  EXPECT_FALSE(timers.Active(kWindow, 1));
  EXPECT_TRUE(timers.Active(kOther, 1));
}

}  // namespace
}  // namespace quenbrel::platform
