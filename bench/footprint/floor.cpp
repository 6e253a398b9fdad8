// The threaded floor of the footprint comparison (floor-threaded): a bare volume display on X11
// and PulseAudio whose sound-server thread reads the sink on each change event and wakes the
// drawing thread through a pipe, which draws the bar again. floor_single.cpp is the floor itself.
//
//   floor X Y      (the window's place; DISPLAY and PULSE_SERVER as usual)
#include <X11/Xlib.h>
#include <poll.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 14;

// Written on the PulseAudio thread by OnSink and read on the main thread by Draw. Being atomic, it
// needs no lock, and it holds only the latest level.
std::atomic<unsigned> volume{0};
// Set in main before the PulseAudio thread starts, so OnSink can read this plain int without
// synchronisation.
int wakeWrite = -1;

void OnSink(pa_context*, const pa_sink_info* info, int eol, void*) {
  // A nonzero eol marks the end of the reply or an error, and info then carries no sink.
  if (eol != 0 || info == nullptr) return;
  // Stored before the byte is written, so the drawing thread finds the new level once it wakes.
  volume = pa_cvolume_avg(&info->volume);
  const char byte = 1;
  if (write(wakeWrite, &byte, 1) < 0) std::perror("floor: wake");
}

void OnEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void*) {
  if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK) return;
  if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE) return;
  // The event carries only an index, so the level has to be asked for; the reply comes later
  // through OnSink.
  if (pa_operation* op = pa_context_get_sink_info_by_index(context, index, OnSink, nullptr))
    pa_operation_unref(op);
}

void OnState(pa_context* context, void*) {
  if (pa_context_get_state(context) != PA_CONTEXT_READY) return;
  pa_context_set_subscribe_callback(context, OnEvent, nullptr);
  // Subscribing before the first read means a change made between the two still raises an event.
  if (pa_operation* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
    pa_operation_unref(op);
  if (pa_operation* op =
          pa_context_get_sink_info_by_name(context, "@DEFAULT_SINK@", OnSink, nullptr))
    pa_operation_unref(op);
}

void Draw(Display* display, Window window, GC gc) {
  const unsigned long fill = 0x2060C0, empty = 0xC0C0C0;
  // Levels above PA_VOLUME_NORM (65536) fill the whole bar. The product is taken in 64 bits before
  // dividing: 32768 * 100 / 65536 gives 50 pixels.
  const int filled = static_cast<int>(std::min<unsigned>(volume.load(), PA_VOLUME_NORM) *
                                      static_cast<unsigned long long>(kWidth) / PA_VOLUME_NORM);
  XSetForeground(display, gc, fill);
  XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(filled), kHeight);
  XSetForeground(display, gc, empty);
  XFillRectangle(display, window, gc, filled, 0, static_cast<unsigned>(kWidth - filled), kHeight);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  const int x = argc > 2 ? std::atoi(argv[1]) : 0;
  const int y = argc > 2 ? std::atoi(argv[2]) : 0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  int wake[2];
  if (pipe(wake) != 0) return 1;
  wakeWrite = wake[1];
  XSetWindowAttributes attributes{};
  // Keeps the window manager from moving or decorating the window, so it stays at x, y.
  attributes.override_redirect = True;
  attributes.event_mask = ExposureMask;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), x, y, kWidth, kHeight, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  XStoreName(display, window, "floor");
  GC gc = XCreateGC(display, window, 0, nullptr);
  XMapRaised(display, window);
  XFlush(display);

  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "floor");
  pa_context_set_state_callback(context, OnState, nullptr);
  pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
  pa_threaded_mainloop_start(loop);

  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
  for (;;) {
    // Xlib may already have read events into its own queue, where poll on the socket cannot see
    // them, so the queue is emptied before sleeping.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      // A count of 0 marks the last Expose of a series, so one series draws once.
      if (event.type == Expose && event.xexpose.count == 0) Draw(display, window, gc);
    }
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      char bytes[64];
      // One read takes up to 64 pending wake-ups, so a burst of changes can end in a single draw
      // of the latest level.
      if (read(wake[0], bytes, sizeof bytes) > 0) Draw(display, window, gc);
    }
  }
}
