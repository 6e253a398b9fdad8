#include "framework/message_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"

namespace quenbrel {
namespace {

struct MessageLoopTest : ::testing::Test {
  platform::SimDesktop desktop;
  platform::ScopedBackends backends{{&desktop, nullptr}};
  MessageLoop loop;
};

TEST_F(MessageLoopTest, PostedMessagesReachTheUtilityWindowsProcedureInOrder) {
  std::vector<UINT> seen;
  HWND window = AllocateHWnd([&](UINT message, WPARAM, LPARAM) {
    seen.push_back(message);
    return 0;
  });
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_USER + 1, 0, 0);
  PostMessageA(window, WM_USER + 2, 0, 0);
  loop.ProcessMessages();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(MessageLoopTest, MessagesToADeallocatedWindowAreDropped) {
  int calls = 0;
  HWND window = AllocateHWnd([&](UINT, WPARAM, LPARAM) { return ++calls; });
  PostMessageA(window, WM_USER, 0, 0);
  DeallocateHWnd(window);
  loop.ProcessMessages();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(desktop.Info(window), nullptr);
}

// An object that frees itself, and its window, from inside its own window procedure.
struct SelfFreeing {
  std::unique_ptr<SelfFreeing>* holder;
  HWND window = nullptr;
  explicit SelfFreeing(std::unique_ptr<SelfFreeing>* h) : holder(h) {
    window = AllocateHWnd([this](UINT, WPARAM, LPARAM) {
      holder->reset();  // destroys this, which deallocates the running procedure's window
      return 0;
    });
  }
  ~SelfFreeing() { DeallocateHWnd(window); }
};

TEST_F(MessageLoopTest, AProcedureMayFreeItsOwnObjectWhileItRuns) {
  std::unique_ptr<SelfFreeing> object;
  object = std::make_unique<SelfFreeing>(&object);
  HWND window = object->window;
  PostMessageA(window, WM_USER, 0, 0);
  PostMessageA(window, WM_USER, 0, 0);
  loop.ProcessMessages();
  EXPECT_EQ(object, nullptr);
  EXPECT_FALSE(loop.IsRegistered(window));
}

TEST_F(MessageLoopTest, QuitEndsTheLoop) {
  desktop.Post({nullptr, WM_QUIT, 0, 0});
  EXPECT_FALSE(loop.HandleMessage());
  EXPECT_TRUE(loop.Terminated());
}

TEST_F(MessageLoopTest, TimersFireOnlyAsTheVirtualClockAdvancesAndNeverPileUp) {
  int ticks = 0;
  HWND window = AllocateHWnd([&](UINT message, WPARAM, LPARAM) {
    if (message == WM_TIMER) ++ticks;
    return 0;
  });
  desktop.SetTimer(window, 1, 1000);
  loop.ProcessMessages();
  EXPECT_EQ(ticks, 0);
  // Three intervals pass without the program running: one tick is pending, not three.
  while (desktop.AdvanceToNextTimer(3000)) {
  }
  loop.ProcessMessages();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(desktop.Now(), 3000u);
  desktop.KillTimer(window, 1);
  EXPECT_FALSE(desktop.AdvanceToNextTimer(10000));
}

TEST_F(MessageLoopTest, TheSimulatedClockKeepsTheRealTimerRules) {
  std::vector<std::uint64_t> ticks;
  HWND window = AllocateHWnd([&](UINT message, WPARAM, LPARAM) {
    if (message == WM_TIMER) ticks.push_back(desktop.Now());
    return 0;
  });
  // A timer asked for every millisecond ticks at the minimum interval, as on a real desktop;
  // a program that waits a millisecond at a time sees the same ticks.
  desktop.SetTimer(window, 1, 1);
  for (int step = 0; step < 25; ++step) {
    const std::uint64_t until = desktop.Now() + 1;
    while (desktop.AdvanceToNextTimer(until)) loop.ProcessMessages();
  }
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{10, 20}));
  // A tick taken late (the program was busy for 35 ms) is one tick; the next keeps the cadence.
  ticks.clear();
  desktop.SetTimer(window, 1, 10);  // reset at 25: due at 35, 45, ...
  while (desktop.AdvanceToNextTimer(60)) {
  }
  loop.ProcessMessages();
  while (desktop.AdvanceToNextTimer(65)) loop.ProcessMessages();
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{60, 65}));
}

TEST_F(MessageLoopTest, AnEmptyQueueAsksTheSimulatedUserAndQuitsWhenTheUserIsDone) {
  int steps = 0;
  int handled = 0;
  HWND window = AllocateHWnd([&](UINT, WPARAM, LPARAM) { return ++handled; });
  desktop.SetIdleHook([&] {
    if (steps == 2) return false;
    ++steps;
    PostMessageA(window, WM_USER, 0, 0);
    return true;
  });
  while (loop.HandleMessage()) {
  }
  EXPECT_EQ(handled, 2);
}

// A window system that delivers some messages synchronously, as win32 does with the
// end-of-session query.
struct SendingDesktop : platform::SimDesktop {
  void SetSentMessageHandler(SentMessageHandler handler) override { sent = std::move(handler); }
  SentMessageHandler sent;
};

TEST(SentMessages, ReachTheProcedureAtOnceWhileTheLoopLivesAndAreAnsweredByIt) {
  SendingDesktop desktop;
  platform::ScopedBackends backends{{&desktop, nullptr}};
  {
    MessageLoop loop;
    ASSERT_TRUE(desktop.sent);
    HWND window = AllocateHWnd([](UINT message, WPARAM, LPARAM) -> LRESULT {
      return message == WM_QUERYENDSESSION ? TRUE : 0;
    });
    EXPECT_EQ(desktop.sent({window, WM_QUERYENDSESSION, 0, 0}), TRUE);
    EXPECT_EQ(desktop.sent({window, WM_USER, 0, 0}), 0);
    EXPECT_EQ(desktop.sent({nullptr, WM_QUERYENDSESSION, 0, 0}), 0);  // nobody's window
    DeallocateHWnd(window);
  }
  EXPECT_FALSE(desktop.sent);  // the loop is gone: nothing may reach it any more
}

}  // namespace
}  // namespace quenbrel
