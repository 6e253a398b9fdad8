/*
 * Drives the timer and message queue with made-up times, so no test has to sleep or open a window.
 * Ticks keep to multiples of the interval counted from the start, and at most one tick of a timer
 * waits in the queue.
 */
#include "platform/event_core.h"

#include <gtest/gtest.h>

namespace quenbrel::platform {
namespace {

using namespace std::chrono_literals;
using Clock = EventCore::Clock;

const Clock::time_point kStart{};
// The handles are plain numbers with no window behind them; the tests only need them to differ.
const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{1});
const HWND kOther = reinterpret_cast<HWND>(std::uintptr_t{2});

bool IsTick(const std::optional<Message>& message, HWND window, UINT_PTR id) {
  return message && message->message == WM_TIMER && message->window == window &&
         message->wParam == id;
}

TEST(EventCoreTest, TicksQueueBehindWhatWasPostedAndALateOneKeepsTheCadence) {
  EventCore events;
  events.SetTimer(kWindow, 1, 100, kStart);
  events.Post({kOther, WM_USER, 0, 0});
  // The tick due at 100 is already late, yet the message posted earlier comes out first.
  EXPECT_EQ(events.Take(kStart + 150ms)->message, WM_USER);
  // Taken late, at 170: the next tick is still due at 200, not an interval after 170.
  EXPECT_TRUE(IsTick(events.Take(kStart + 170ms), kWindow, 1));
  EXPECT_FALSE(events.Take(kStart + 199ms).has_value());
  EXPECT_TRUE(IsTick(events.Take(kStart + 200ms), kWindow, 1));
}

TEST(EventCoreTest, ATickWaitingInTheQueueIsTheOnlyOneAndMissedTicksAreDropped) {
  EventCore events;
  events.SetTimer(kWindow, 1, 100, kStart);
  events.QueueDueTicks(kStart + 100ms);
  // By 450 the ticks for 200, 300 and 400 are due as well, but the one from 100 is still queued,
  // so none is added.
  events.QueueDueTicks(kStart + 450ms);
  EXPECT_TRUE(IsTick(events.Take(kStart + 450ms), kWindow, 1));
  EXPECT_FALSE(events.Take(kStart + 450ms).has_value()) << "one tick for four intervals";
  EXPECT_EQ(events.NextDue(), kStart + 500ms);
}

TEST(EventCoreTest, AStoppedTimerOrAGoneWindowTakesBackItsQueuedTick) {
  EventCore events;
  events.SetTimer(kWindow, 1, 10, kStart);
  events.SetTimer(kWindow, 2, 10, kStart);
  events.SetTimer(kOther, 1, 10, kStart);
  events.QueueDueTicks(kStart + 10ms);
  // Three ticks are queued here. The kill must take back only this one, not the tick of the same
  // window's other timer.
  events.KillTimer(kWindow, 2);
  EXPECT_TRUE(IsTick(events.Take(kStart + 10ms), kWindow, 1));
  events.ForgetWindow(kOther);
  EXPECT_FALSE(events.Take(kStart + 10ms).has_value());
  EXPECT_FALSE(events.TimerActive(kOther, 1));
  EXPECT_TRUE(events.TimerActive(kWindow, 1));
}

}  // namespace
}  // namespace quenbrel::platform
