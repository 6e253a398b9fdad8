#include "platform/pulse/hosted_main_loop.h"

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace quenbrel::platform::pulse {

struct HostedMainLoop::IoEvent : Event<pa_io_event, pa_io_event_cb_t, pa_io_event_destroy_cb_t> {
  int fd;
  pa_io_event_flags_t events;
};

struct HostedMainLoop::TimeEvent
    : Event<pa_time_event, pa_time_event_cb_t, pa_time_event_destroy_cb_t> {
  bool armed = false;
  struct timeval when {};   // as the library gave it (the system's clock), told back when it fires
  Clock::time_point due{};  // the same moment on the monotonic clock
};

struct HostedMainLoop::DeferEvent
    : Event<pa_defer_event, pa_defer_event_cb_t, pa_defer_event_destroy_cb_t> {
  bool enabled = true;
};

namespace {

// The library's events are opaque to it: each is one of ours, handed out under its type.
template <class Ours, class Theirs>
Ours* Mine(Theirs* event) {
  return reinterpret_cast<Ours*>(event);
}

short PollEventsFor(pa_io_event_flags_t events) {
  short wanted = 0;
  if ((events & PA_IO_EVENT_INPUT) != 0) wanted |= POLLIN;
  if ((events & PA_IO_EVENT_OUTPUT) != 0) wanted |= POLLOUT;
  return wanted;  // hang-ups and errors are reported whatever is asked for
}

pa_io_event_flags_t FlagsFor(short revents) {
  unsigned flags = PA_IO_EVENT_NULL;
  if ((revents & POLLIN) != 0) flags |= PA_IO_EVENT_INPUT;
  if ((revents & POLLOUT) != 0) flags |= PA_IO_EVENT_OUTPUT;
  if ((revents & POLLHUP) != 0) flags |= PA_IO_EVENT_HANGUP;
  if ((revents & (POLLERR | POLLNVAL)) != 0) flags |= PA_IO_EVENT_ERROR;
  return static_cast<pa_io_event_flags_t>(flags);
}

// A moment on the system's clock (as the library gives its timers, this loop not being its
// own) placed on the monotonic clock, from how far it lies from now.
std::chrono::steady_clock::time_point MonotonicFor(const struct timeval& when) {
  struct timeval now {};
  gettimeofday(&now, nullptr);
  // Within a year either way, so that no moment the library could give overflows the clock.
  constexpr std::int64_t kYearS = 366LL * 24 * 3600;
  const std::int64_t aheadS = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(when.tv_sec) - static_cast<std::int64_t>(now.tv_sec), -kYearS,
      kYearS);
  const std::int64_t aheadUs = aheadS * 1000000 + (static_cast<std::int64_t>(when.tv_usec) -
                                                   static_cast<std::int64_t>(now.tv_usec));
  return std::chrono::steady_clock::now() + std::chrono::microseconds(aheadUs);
}

// Tells each freed event of a list of its end, then drops them. By index and in place: a
// destroy callback may add or free events (those it frees are told in this pass or the next).
template <class Event, class Tell>
void DropFreed(std::vector<std::unique_ptr<Event>>& events, Tell&& tell) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    Event& event = *events[i];
    if (!event.freed || event.told) continue;
    event.told = true;
    tell(event);
  }
  std::erase_if(events, [](const std::unique_ptr<Event>& event) { return event->told; });
}

}  // namespace

HostedMainLoop::HostedMainLoop() {
  api_.userdata = this;
  api_.io_new = &IoNew;
  api_.io_enable = &IoEnable;
  api_.io_free = &Free<IoEvent>;
  api_.io_set_destroy = &SetDestroy<IoEvent>;
  api_.time_new = &TimeNew;
  api_.time_restart = &TimeRestart;
  api_.time_free = &Free<TimeEvent>;
  api_.time_set_destroy = &SetDestroy<TimeEvent>;
  api_.defer_new = &DeferNew;
  api_.defer_enable = &DeferEnable;
  api_.defer_free = &Free<DeferEvent>;
  api_.defer_set_destroy = &SetDestroy<DeferEvent>;
  api_.quit = &Quit;
}

HostedMainLoop::~HostedMainLoop() {
  // A destroy callback may free another event; the rounds end when none is left.
  while (!ios_.empty() || !timers_.empty() || !deferred_.empty()) {
    for (auto& e : ios_) e->freed = true;
    for (auto& e : timers_) e->freed = true;
    for (auto& e : deferred_) e->freed = true;
    freedSome_ = true;
    ReleaseFreed();
  }
}

HostedMainLoop& HostedMainLoop::Of(pa_mainloop_api* api) {
  return *static_cast<HostedMainLoop*>(api->userdata);
}

pa_io_event* HostedMainLoop::IoNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                                   pa_io_event_cb_t callback, void* userdata) {
  HostedMainLoop& loop = Of(api);
  loop.ios_.push_back(std::make_unique<IoEvent>(IoEvent{{&loop, callback, userdata}, fd, events}));
  return reinterpret_cast<pa_io_event*>(loop.ios_.back().get());
}

void HostedMainLoop::IoEnable(pa_io_event* event, pa_io_event_flags_t events) {
  Mine<IoEvent>(event)->events = events;
}

pa_time_event* HostedMainLoop::TimeNew(pa_mainloop_api* api, const struct timeval* when,
                                       pa_time_event_cb_t callback, void* userdata) {
  HostedMainLoop& loop = Of(api);
  loop.timers_.push_back(std::make_unique<TimeEvent>(TimeEvent{{&loop, callback, userdata}}));
  auto* event = reinterpret_cast<pa_time_event*>(loop.timers_.back().get());
  TimeRestart(event, when);
  return event;
}

void HostedMainLoop::TimeRestart(pa_time_event* event, const struct timeval* when) {
  TimeEvent* timer = Mine<TimeEvent>(event);
  timer->armed = when != nullptr;
  if (when == nullptr) return;
  timer->when = *when;
  timer->due = MonotonicFor(*when);
}

pa_defer_event* HostedMainLoop::DeferNew(pa_mainloop_api* api, pa_defer_event_cb_t callback,
                                         void* userdata) {
  HostedMainLoop& loop = Of(api);
  loop.deferred_.push_back(std::make_unique<DeferEvent>(DeferEvent{{&loop, callback, userdata}}));
  return reinterpret_cast<pa_defer_event*>(loop.deferred_.back().get());
}

void HostedMainLoop::DeferEnable(pa_defer_event* event, int enabled) {
  Mine<DeferEvent>(event)->enabled = enabled != 0;
}

template <class Ours>
void HostedMainLoop::Free(typename Ours::Handle* event) {
  Ours* ours = Mine<Ours>(event);
  ours->freed = true;
  ours->loop->freedSome_ = true;
}

template <class Ours>
void HostedMainLoop::SetDestroy(typename Ours::Handle* event, decltype(Ours::destroy) callback) {
  Mine<Ours>(event)->destroy = callback;
}

// Nothing runs this loop but the rounds its host asks for, so there is no run to end.
void HostedMainLoop::Quit(pa_mainloop_api*, int) {}

int HostedMainLoop::TimeoutFor(int timeoutMs) const {
  for (const auto& deferred : deferred_) {
    if (deferred->enabled && !deferred->freed) return 0;
  }
  int limit = timeoutMs;
  const Clock::time_point now = Clock::now();
  for (const auto& timer : timers_) {
    if (!timer->armed || timer->freed) continue;
    // Rounded up: waking before the timer is due would only wait again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(timer->due - now).count();
    const int ms = static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
    if (limit < 0 || ms < limit) limit = ms;
  }
  return limit;
}

int HostedMainLoop::Iterate(std::span<WaitDescriptor> watched, int timeoutMs) {
  polled_.clear();
  polledEvents_.clear();
  for (const auto& io : ios_) {
    if (io->freed) continue;
    polled_.push_back({io->fd, PollEventsFor(io->events), 0});
    polledEvents_.push_back(io.get());
  }
  const std::size_t own = polled_.size();
  for (const WaitDescriptor& descriptor : watched) {
    polled_.push_back({descriptor.fd, descriptor.events, 0});
  }
  if (poll(polled_.data(), static_cast<nfds_t>(polled_.size()), TimeoutFor(timeoutMs)) < 0) {
    return -1;
  }
  int watchedReady = 0;
  for (std::size_t i = 0; i < watched.size(); ++i) {
    watched[i].revents = polled_[own + i].revents;
    if (watched[i].revents != 0) ++watchedReady;
  }
  RunReadyDescriptors(own);
  RunDueTimers();
  RunDeferredWork();
  if (freedSome_) ReleaseFreed();
  return watchedReady;
}

void HostedMainLoop::RunReadyDescriptors(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    IoEvent* io = polledEvents_[i];
    const short revents = polled_[i].revents;
    // Freed, or no longer asking for what came, by an earlier callback of this round.
    if (revents == 0 || io->freed) continue;
    const short wanted = PollEventsFor(io->events) | POLLHUP | POLLERR | POLLNVAL;
    if ((revents & wanted) == 0) continue;
    io->callback(&api_, reinterpret_cast<pa_io_event*>(io), io->fd, FlagsFor(revents & wanted),
                 io->userdata);
  }
}

void HostedMainLoop::RunDueTimers() {
  const Clock::time_point now = Clock::now();
  // By index: a callback may add timers (they wait for the next round) but none is dropped
  // before ReleaseFreed.
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    TimeEvent* timer = timers_[i].get();
    if (!timer->armed || timer->freed || timer->due > now) continue;
    timer->armed = false;  // fires once; the callback may restart it
    const struct timeval when = timer->when;
    timer->callback(&api_, reinterpret_cast<pa_time_event*>(timer), &when, timer->userdata);
  }
}

void HostedMainLoop::RunDeferredWork() {
  const std::size_t count = deferred_.size();  // what the work adds runs in the next round
  for (std::size_t i = 0; i < count; ++i) {
    DeferEvent* deferred = deferred_[i].get();
    if (!deferred->enabled || deferred->freed) continue;
    deferred->callback(&api_, reinterpret_cast<pa_defer_event*>(deferred), deferred->userdata);
  }
}

void HostedMainLoop::ReleaseFreed() {
  freedSome_ = false;
  DropFreed(ios_, [this](IoEvent& e) {
    if (e.destroy) e.destroy(&api_, reinterpret_cast<pa_io_event*>(&e), e.userdata);
  });
  DropFreed(timers_, [this](TimeEvent& e) {
    if (e.destroy) e.destroy(&api_, reinterpret_cast<pa_time_event*>(&e), e.userdata);
  });
  DropFreed(deferred_, [this](DeferEvent& e) {
    if (e.destroy) e.destroy(&api_, reinterpret_cast<pa_defer_event*>(&e), e.userdata);
  });
}

}  // namespace quenbrel::platform::pulse
