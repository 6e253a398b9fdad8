/*
 * Checks which messages the queue merges or removes and that the rest keep their order. Each test
 * pushes messages tagged with an origin, then drains the queue and inspects what is left. The
 * origin matters because otherwise equal messages are treated differently: input moves can merge
 * and timer ticks can be taken back, while posted ones stay.
 */
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace quenbrel::platform {
namespace {

const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{1});
const HWND kOther = reinterpret_cast<HWND>(std::uintptr_t{2});

// Pops until the queue returns an empty optional, so the queue is empty afterwards.
std::vector<QueuedMessage> Drain(MessageQueue& queue) {
  std::vector<QueuedMessage> all;
  while (std::optional<QueuedMessage> next = queue.Pop()) all.push_back(*next);
  return all;
}

TEST(MessageQueueTest, AMoveRightBehindAMoveToTheSameWindowReplacesIt) {
  MessageQueue queue;
  queue.Push({kWindow, WM_MOUSEMOVE, 0, MakePointLParam(1, 1)}, MessageOrigin::kInput);
  queue.Push({kWindow, WM_MOUSEMOVE, 0, MakePointLParam(2, 2)}, MessageOrigin::kInput);
  queue.Push({kOther, WM_MOUSEMOVE, 0, MakePointLParam(3, 3)}, MessageOrigin::kInput);
  queue.Push({kOther, WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(3, 3)}, MessageOrigin::kInput);
  // Kept although an earlier move to kOther is queued: the button press between them stops the
  // merge, so the press keeps its place among the moves.
  queue.Push({kOther, WM_MOUSEMOVE, 0, MakePointLParam(4, 4)}, MessageOrigin::kInput);
  queue.Push({kOther, WM_MOUSEMOVE, 0, MakePointLParam(5, 5)},
             MessageOrigin::kPosted);  // posted: kept
  std::vector<QueuedMessage> all = Drain(queue);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].message.lParam, MakePointLParam(2, 2));
  EXPECT_EQ(all[1].message.lParam, MakePointLParam(3, 3));
  EXPECT_EQ(all[2].message.message, WM_LBUTTONDOWN);
  EXPECT_EQ(all[3].message.lParam, MakePointLParam(4, 4));
  EXPECT_EQ(all[4].message.lParam, MakePointLParam(5, 5));
}

TEST(MessageQueueTest, TakingBackATimerTickLeavesEverythingElse) {
  MessageQueue queue;
  queue.Push({kWindow, WM_TIMER, 5, 0}, MessageOrigin::kTimer);
  queue.Push({kWindow, WM_TIMER, 5, 0}, MessageOrigin::kPosted);
  queue.Push({kWindow, WM_TIMER, 6, 0}, MessageOrigin::kTimer);
  queue.Push({kOther, WM_TIMER, 5, 0}, MessageOrigin::kTimer);
  // Each of the other three differs from the removed tick in one respect: origin, timer id or
  // window.
  queue.RemoveTimerTick(kWindow, 5);
  std::vector<QueuedMessage> all = Drain(queue);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].origin, MessageOrigin::kPosted);
  EXPECT_EQ(all[1].message.wParam, 6u);
  EXPECT_EQ(all[2].message.window, kOther);
}

}  // namespace
}  // namespace quenbrel::platform
