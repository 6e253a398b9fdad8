/*
 * Exercises the message queue with no window behind it: messages go in through Push with an
 * origin, and Drain pops until nothing is left, so a test can compare what stayed and in what
 * order. The origin matters as much as the content, since posted messages stay where an input move
 * is merged or a timer tick is taken back. The last test covers the descriptor that wakes a poll.
 */
#include "platform/x11/message_queue.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <thread>
#include <vector>

namespace quenbrel::platform {
namespace {

const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{1});
const HWND kOther = reinterpret_cast<HWND>(std::uintptr_t{2});

std::vector<QueuedMessage> Drain(MessageQueue& queue) {
  std::vector<QueuedMessage> all;
  while (std::optional<QueuedMessage> next = queue.Pop()) all.push_back(*next);
  return all;
}

std::unique_ptr<MessageQueue> MakeQueue() {
  std::string error;
  std::unique_ptr<MessageQueue> queue = MessageQueue::Create(&error);
  // ASSERT_NE needs a void function, so this only records the failure and each test asserts the
  // pointer again before using it.
  EXPECT_NE(queue, nullptr) << error;
  return queue;
}

TEST(MessageQueueTest, AMoveRightBehindAMoveToTheSameWindowReplacesIt) {
  std::unique_ptr<MessageQueue> queue = MakeQueue();
  ASSERT_NE(queue, nullptr);
  queue->Push({kWindow, WM_MOUSEMOVE, 0, MakePointLParam(1, 1)}, MessageOrigin::kInput);
  queue->Push({kWindow, WM_MOUSEMOVE, 0, MakePointLParam(2, 2)}, MessageOrigin::kInput);
  queue->Push({kOther, WM_MOUSEMOVE, 0, MakePointLParam(3, 3)}, MessageOrigin::kInput);
  queue->Push({kOther, WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(3, 3)}, MessageOrigin::kInput);
  // The press stands between this move and (3, 3), so both stay; six pushes leave five messages.
  queue->Push({kOther, WM_MOUSEMOVE, 0, MakePointLParam(4, 4)}, MessageOrigin::kInput);
  queue->Push({kOther, WM_MOUSEMOVE, 0, MakePointLParam(5, 5)},
              MessageOrigin::kPosted);  // posted: kept
  std::vector<QueuedMessage> all = Drain(*queue);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].message.lParam, MakePointLParam(2, 2));
  EXPECT_EQ(all[1].message.lParam, MakePointLParam(3, 3));
  EXPECT_EQ(all[2].message.message, WM_LBUTTONDOWN);
  EXPECT_EQ(all[3].message.lParam, MakePointLParam(4, 4));
  EXPECT_EQ(all[4].message.lParam, MakePointLParam(5, 5));
}

TEST(MessageQueueTest, TakingBackATimerTickLeavesEverythingElse) {
  std::unique_ptr<MessageQueue> queue = MakeQueue();
  ASSERT_NE(queue, nullptr);
  queue->Push({kWindow, WM_TIMER, 5, 0}, MessageOrigin::kTimer);
  queue->Push({kWindow, WM_TIMER, 5, 0}, MessageOrigin::kPosted);
  queue->Push({kWindow, WM_TIMER, 6, 0}, MessageOrigin::kTimer);
  queue->Push({kOther, WM_TIMER, 5, 0}, MessageOrigin::kTimer);
  // Only the first tick matches in window, id and origin; the other three each differ in one of
  // these.
  queue->RemoveTimerTick(kWindow, 5);
  std::vector<QueuedMessage> all = Drain(*queue);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].origin, MessageOrigin::kPosted);
  EXPECT_EQ(all[1].message.wParam, 6u);
  EXPECT_EQ(all[2].message.window, kOther);
}

TEST(MessageQueueTest, APushFromAnotherThreadWakesAPoll) {
  std::unique_ptr<MessageQueue> queue = MakeQueue();
  ASSERT_NE(queue, nullptr);
  pollfd wake{queue->WakeFd(), POLLIN, 0};
  ASSERT_EQ(poll(&wake, 1, 0), 0) << "nothing pushed yet";
  std::thread poster([&] { queue->Push({kWindow, WM_USER, 1, 2}); });
  // The time limit makes a lost wake fail the test instead of hanging it.
  EXPECT_EQ(poll(&wake, 1, 5000), 1);
  poster.join();
  // Clearing quiets the descriptor but leaves the message queued, so a loop must still pop before
  // it polls again.
  queue->ClearWake();
  EXPECT_EQ(poll(&wake, 1, 0), 0) << "cleared";
  ASSERT_TRUE(queue->Pop().has_value());
}

}  // namespace
}  // namespace quenbrel::platform
