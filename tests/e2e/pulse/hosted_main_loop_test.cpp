// The main loop that the connection runs inside the window system's wait, on its own: no
// server is needed.
#include "platform/pulse/hosted_main_loop.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace quenbrel::platform::pulse {
namespace {

using Clock = std::chrono::steady_clock;

// Owns both ends from construction to destruction. No test reads the byte that Put() writes, so
// after one Put() the read end stays readable for as long as the pipe lives.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    close(read);
    close(write);
  }
  // The member named write hides the system call inside this struct, hence the leading ::.
  void Put() { ASSERT_EQ(::write(write, "x", 1), 1); }
};

struct timeval WallClockIn(std::chrono::milliseconds delay) {
  struct timeval now {};
  gettimeofday(&now, nullptr);
  // The sum may pass one second, so it is split again to keep tv_usec below 1000000: 990000 us
  // plus 30 ms gives 1020000, which becomes one more second and 20000 us.
  const long long us = now.tv_usec + std::chrono::microseconds(delay).count();
  return {now.tv_sec + static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
}

// What the callbacks saw, in order.
std::vector<std::string> seen;

TEST(HostedMainLoop, AReadyDescriptorIsReportedUntilItIsFreedAndItsEndIsToldAfterTheRound) {
  seen.clear();
  HostedMainLoop loop;
  pa_mainloop_api* api = loop.Api();
  Pipe pipe;
  // The API takes plain function pointers, so the lambdas here cannot capture; they report through
  // the namespace-level list instead.
  pa_io_event* io = api->io_new(
      api, pipe.read, PA_IO_EVENT_INPUT,
      [](pa_mainloop_api* a, pa_io_event* e, int, pa_io_event_flags_t flags, void*) {
        seen.push_back(flags == PA_IO_EVENT_INPUT ? "input" : "other");
        // The first report leaves one entry; the second makes it two and frees the event while its
        // own callback is still running.
        if (seen.size() == 2) {
          a->io_free(e);  // from its own callback
          seen.push_back("freed");
        }
      },
      nullptr);
  api->io_set_destroy(io, [](pa_mainloop_api*, pa_io_event*, void*) { seen.push_back("end"); });
  pipe.Put();
  // The result is 0 although the callback runs: it counts the caller's descriptors, and none are
  // passed here.
  EXPECT_EQ(loop.Iterate({}, 1000), 0);
  api->io_enable(io, PA_IO_EVENT_NULL);  // still readable, but no longer asked
  EXPECT_EQ(loop.Iterate({}, 0), 0);
  api->io_enable(io, PA_IO_EVENT_INPUT);
  EXPECT_EQ(loop.Iterate({}, 1000), 0);
  EXPECT_EQ(loop.Iterate({}, 0), 0);  // freed: not called again
  // "end" after "freed" shows that the destroy callback does not run inside io_free but once the
  // event's callback has returned.
  EXPECT_EQ(seen, (std::vector<std::string>{"input", "input", "freed", "end"}));
}

TEST(HostedMainLoop, ATimerEndsTheWaitWhenDueFiresOnceAndFiresAgainWhenRestarted) {
  seen.clear();
  HostedMainLoop loop;
  pa_mainloop_api* api = loop.Api();
  // Static, so that the lambda below can write to it without a capture.
  static struct timeval told {};
  const struct timeval when = WallClockIn(std::chrono::milliseconds(30));
  pa_time_event* timer = api->time_new(
      api, &when,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval* tv, void*) {
        told = *tv;
        seen.push_back("fired");
      },
      nullptr);
  // Taken after the due time was computed, so slightly less than 30 ms may remain; the check below
  // therefore asks for only 25.
  const Clock::time_point start = Clock::now();
  while (seen.empty() && Clock::now() - start < std::chrono::seconds(5)) loop.Iterate({}, -1);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(25));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(told.tv_sec, when.tv_sec);
  EXPECT_EQ(told.tv_usec, when.tv_usec);
  EXPECT_EQ(loop.Iterate({}, 50), 0);  // rests: the wait lasts its whole limit
  EXPECT_EQ(seen.size(), 1u);
  const struct timeval soon = WallClockIn(std::chrono::milliseconds(0));
  api->time_restart(timer, &soon);
  loop.Iterate({}, 1000);
  EXPECT_EQ(seen.size(), 2u);
  api->time_restart(timer, nullptr);  // disarmed
  loop.Iterate({}, 20);
  EXPECT_EQ(seen.size(), 2u);
  api->time_free(timer);
}

TEST(HostedMainLoop, EnabledDeferredWorkRunsEachRoundWithoutWaiting) {
  seen.clear();
  HostedMainLoop loop;
  pa_mainloop_api* api = loop.Api();
  pa_defer_event* work = api->defer_new(
      api, [](pa_mainloop_api*, pa_defer_event*, void*) { seen.push_back("work"); }, nullptr);
  const Clock::time_point start = Clock::now();
  loop.Iterate({}, -1);  // would block for ever if the work did not end the wait
  loop.Iterate({}, -1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(seen.size(), 2u);
  api->defer_enable(work, 0);
  loop.Iterate({}, 10);
  EXPECT_EQ(seen.size(), 2u);
  api->defer_free(work);
}

TEST(HostedMainLoop, TheCallersDescriptorsAreWatchedAndTheLoopsEventsEndWithIt) {
  seen.clear();
  // Declared outside the block so that the descriptor stays open until the loop is gone.
  Pipe theirs;
  {
    HostedMainLoop loop;
    pa_mainloop_api* api = loop.Api();
    pa_defer_event* work = api->defer_new(
        api, [](pa_mainloop_api*, pa_defer_event*, void*) {}, nullptr);
    // Left enabled, the work would end each wait at once.
    api->defer_enable(work, 0);
    api->defer_set_destroy(work,
                           [](pa_mainloop_api*, pa_defer_event*, void*) { seen.push_back("end"); });
    WaitDescriptor watched[1] = {{theirs.read, POLLIN, 0}};
    EXPECT_EQ(loop.Iterate(watched, 0), 0);
    EXPECT_EQ(watched[0].revents, 0);
    theirs.Put();
    EXPECT_EQ(loop.Iterate(watched, 1000), 1);
    EXPECT_NE(watched[0].revents & POLLIN, 0);
    EXPECT_TRUE(seen.empty());
  }
  // Nothing freed the event, so its destroy callback ran from the loop's destructor at the end of
  // the block.
  EXPECT_EQ(seen, std::vector<std::string>{"end"});
}

}  // namespace
}  // namespace quenbrel::platform::pulse
