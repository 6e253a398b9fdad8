// A main loop for the client library that runs inside another loop's wait. Its descriptors,
// timers and deferred work are watched and run by Iterate, which the window system's thread
// calls with descriptors of its own, so a sound server's connection lives on the thread that
// draws. Everything happens on that one thread, so nothing ever has to wake the loop from
// elsewhere: unlike the library's own loop it keeps no wake-up pipe, and a request made from a
// window's handler costs no write to one and no read of it.
//
// As with the library's loop: a timer fires once and then rests until it is restarted; an event
// freed from a callback is not called again and is told of its end (its destroy callback) after
// the round; deferred work runs in each round while it is enabled, and then the wait does not
// block.
#pragma once

#include <poll.h>
#include <pulse/mainloop-api.h>

#include <chrono>
#include <memory>
#include <span>
#include <vector>

#include "platform/shared_wait.h"

namespace quenbrel::platform::pulse {

class HostedMainLoop {
 public:
  HostedMainLoop();
  // Frees the events still there, telling each of its end.
  ~HostedMainLoop();
  HostedMainLoop(const HostedMainLoop&) = delete;
  HostedMainLoop& operator=(const HostedMainLoop&) = delete;

  // What the client library is given to run on.
  pa_mainloop_api* Api() { return &api_; }

  // One round: waits at most timeoutMs (-1: without a limit; less when a timer is due sooner;
  // not at all while deferred work is enabled) until one of the loop's descriptors or of
  // `watched` is ready, filling watched's revents, then runs the callbacks of the ready
  // descriptors, of the timers that are due and of the enabled deferred work. The number of
  // `watched` ready; -1 when the wait failed (errno says why: EINTR for a signal), and then
  // no callback ran.
  int Iterate(std::span<WaitDescriptor> watched, int timeoutMs);

 private:
  using Clock = std::chrono::steady_clock;
  // What an event of each kind holds: its loop, its callbacks, and whether it was freed.
  template <class Theirs, class Callback, class Destroy>
  struct Event {
    using Handle = Theirs;
    HostedMainLoop* loop;
    Callback callback;
    void* userdata;
    Destroy destroy = nullptr;
    bool freed = false;
    bool told = false;  // of its end: its destroy callback has run
  };
  struct IoEvent;
  struct TimeEvent;
  struct DeferEvent;

  // The library's calls, each on the event it made.
  static pa_io_event* IoNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                            pa_io_event_cb_t callback, void* userdata);
  static void IoEnable(pa_io_event* event, pa_io_event_flags_t events);
  static pa_time_event* TimeNew(pa_mainloop_api* api, const struct timeval* when,
                                pa_time_event_cb_t callback, void* userdata);
  static void TimeRestart(pa_time_event* event, const struct timeval* when);
  static pa_defer_event* DeferNew(pa_mainloop_api* api, pa_defer_event_cb_t callback,
                                  void* userdata);
  static void DeferEnable(pa_defer_event* event, int enabled);
  static void Quit(pa_mainloop_api* api, int retval);
  // The calls alike for the three kinds.
  template <class Ours>
  static void Free(typename Ours::Handle* event);
  template <class Ours>
  static void SetDestroy(typename Ours::Handle* event, decltype(Ours::destroy) callback);

  static HostedMainLoop& Of(pa_mainloop_api* api);
  // The wait's limit in milliseconds from the caller's and the loop's own.
  int TimeoutFor(int timeoutMs) const;
  void RunReadyDescriptors(std::size_t count);
  void RunDueTimers();
  void RunDeferredWork();
  // Takes out the events freed meanwhile and tells each of its end.
  void ReleaseFreed();

  pa_mainloop_api api_{};
  std::vector<std::unique_ptr<IoEvent>> ios_;
  std::vector<std::unique_ptr<TimeEvent>> timers_;
  std::vector<std::unique_ptr<DeferEvent>> deferred_;
  std::vector<struct pollfd> polled_;   // this round's descriptors: the loop's, then the caller's
  std::vector<IoEvent*> polledEvents_;  // the loop's event of each of its descriptors
  bool freedSome_ = false;
};

}  // namespace quenbrel::platform::pulse
