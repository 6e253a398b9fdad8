// The single-thread floor: the least a volume display on X11 and PulseAudio can do. One thread
// polls both sockets (the X connection's descriptor is an input event of libpulse's own main
// loop); on each change event of a sink it reads the sink once and fills the bar again, with no
// second thread and no wake-up between threads.
//
//   floor_single X Y          follows the default sink's volume
//   floor_single X Y --drag   also sets it: a press and each pointer motion with the first
//                             button held set the volume from the pointer's place on the bar
//                             and fill the bar there (no read-back while the button is held)
//
// DISPLAY and PULSE_SERVER as usual.
#include <X11/Xlib.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 14;

struct Floor {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  pa_context* context = nullptr;
  bool drag = false;
  bool held = false;
  std::uint8_t channels = 2;
  pa_volume_t volume = 0;
};

void Draw(Floor& floor) {
  const unsigned long fill = 0x2060C0, empty = 0xC0C0C0;
  const auto level = static_cast<unsigned long long>(std::min<pa_volume_t>(floor.volume, PA_VOLUME_NORM));
  const int filled = static_cast<int>(level * kWidth / PA_VOLUME_NORM);
  XSetForeground(floor.display, floor.gc, fill);
  XFillRectangle(floor.display, floor.window, floor.gc, 0, 0, static_cast<unsigned>(filled), kHeight);
  XSetForeground(floor.display, floor.gc, empty);
  XFillRectangle(floor.display, floor.window, floor.gc, filled, 0,
                 static_cast<unsigned>(kWidth - filled), kHeight);
  XFlush(floor.display);
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  if (eol != 0 || info == nullptr) return;
  Floor& floor = *static_cast<Floor*>(data);
  if (floor.held) return;  // the pointer's value is shown while the bar is held
  floor.channels = info->volume.channels;
  floor.volume = pa_cvolume_avg(&info->volume);
  Draw(floor);
}

void OnEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
             void* data) {
  if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK) return;
  if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE) return;
  if (static_cast<Floor*>(data)->held) return;
  if (pa_operation* op = pa_context_get_sink_info_by_index(context, index, OnSink, data))
    pa_operation_unref(op);
}

void OnState(pa_context* context, void* data) {
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
    std::fprintf(stderr, "floor_single: the sound server connection ended\n");
    std::exit(1);
  }
  if (state != PA_CONTEXT_READY) return;
  pa_context_set_subscribe_callback(context, OnEvent, data);
  if (pa_operation* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
    pa_operation_unref(op);
  if (pa_operation* op = pa_context_get_sink_info_by_name(context, "@DEFAULT_SINK@", OnSink, data))
    pa_operation_unref(op);
}

void SetFromPointer(Floor& floor, int x) {
  const int clamped = std::clamp(x, 0, kWidth);
  floor.volume = static_cast<pa_volume_t>(static_cast<unsigned long long>(clamped) * PA_VOLUME_NORM /
                                          kWidth);
  pa_cvolume volumes;
  pa_cvolume_set(&volumes, floor.channels, floor.volume);
  if (pa_operation* op = pa_context_set_sink_volume_by_name(floor.context, "@DEFAULT_SINK@",
                                                            &volumes, nullptr, nullptr))
    pa_operation_unref(op);
  Draw(floor);
}

void OnDisplay(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* data) {
  Floor& floor = *static_cast<Floor*>(data);
  while (XPending(floor.display) > 0) {
    XEvent event;
    XNextEvent(floor.display, &event);
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) Draw(floor);
        break;
      case ButtonPress:
        if (floor.drag && event.xbutton.button == Button1) {
          floor.held = true;
          SetFromPointer(floor, event.xbutton.x);
        }
        break;
      case MotionNotify:
        if (floor.held) SetFromPointer(floor, event.xmotion.x);
        break;
      case ButtonRelease:
        if (event.xbutton.button == Button1) floor.held = false;
        break;
      default:
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--drag") != 0) || argc > 4) {
    std::fprintf(stderr, "usage: floor_single X Y [--drag]\n");
    return 2;
  }
  Floor floor;
  floor.drag = argc == 4;
  floor.display = XOpenDisplay(nullptr);
  if (floor.display == nullptr) return 1;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.event_mask = ExposureMask | (floor.drag ? ButtonPressMask | ButtonReleaseMask |
                                                           Button1MotionMask
                                                     : 0);
  floor.window = XCreateWindow(floor.display, DefaultRootWindow(floor.display), std::atoi(argv[1]),
                               std::atoi(argv[2]), kWidth, kHeight, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  XStoreName(floor.display, floor.window, "floor_single");
  floor.gc = XCreateGC(floor.display, floor.window, 0, nullptr);
  XMapRaised(floor.display, floor.window);
  XFlush(floor.display);

  pa_mainloop* loop = pa_mainloop_new();
  pa_mainloop_api* api = pa_mainloop_get_api(loop);
  api->io_new(api, ConnectionNumber(floor.display), PA_IO_EVENT_INPUT, OnDisplay, &floor);
  floor.context = pa_context_new(api, "floor_single");
  pa_context_set_state_callback(floor.context, OnState, &floor);
  if (pa_context_connect(floor.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return 1;
  int result = 0;
  pa_mainloop_run(loop, &result);
  return result;
}
