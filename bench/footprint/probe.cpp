// The footprint comparison's measuring hand: watches a rectangle of the screen and changes the
// default sink's volume.
//
//   probe first-change X Y W H SECONDS
//       prints "ready", then the wall-clock time (ns) at which the rectangle first changed
//   probe latency X Y W H COUNT LOW HIGH
//       COUNT times, at a random moment (50 to 1050 ms after the last), sets the volume to LOW or
//       HIGH (in turn) and prints the microseconds until the rectangle changed ("-" if it did
//       not within 3 s); with LOW and HIGH both "mute", mutes and unmutes in turn instead (for a
//       tray icon that shows the mute state but not the level)
//   probe load SECONDS RATE LOW HIGH
//       sets the volume RATE times a second for SECONDS, stepping between LOW and HIGH
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pulse/pulseaudio.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char> Grab(Display* display, int x, int y, int w, int h) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<char> bytes(image->data, image->data + image->bytes_per_line * image->height);
  XDestroyImage(image);
  return bytes;
}

long long WallNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// A connection that sets the default sink's volume, waiting for the server's answer.
class Volume {
 public:
  Volume() {
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "probe");
    pa_context_set_state_callback(
        context_,
        [](pa_context*, void* loop) {
          pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        loop_);
    pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    pa_threaded_mainloop_start(loop_);
    pa_threaded_mainloop_lock(loop_);
    while (pa_context_get_state(context_) != PA_CONTEXT_READY &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
      pa_threaded_mainloop_wait(loop_);
    pa_threaded_mainloop_unlock(loop_);
  }
  // Sent; the change reaches the server's subscribers as soon as the server has applied it.
  void SetMute(bool muted) {
    pa_threaded_mainloop_lock(loop_);
    if (pa_operation* op =
            pa_context_set_sink_mute_by_name(context_, "@DEFAULT_SINK@", muted, nullptr, nullptr))
      pa_operation_unref(op);
    pa_threaded_mainloop_unlock(loop_);
  }
  void Set(pa_volume_t value) {
    pa_cvolume volume;
    pa_cvolume_set(&volume, 2, value);
    pa_threaded_mainloop_lock(loop_);
    if (pa_operation* op = pa_context_set_sink_volume_by_name(context_, "@DEFAULT_SINK@", &volume,
                                                              nullptr, nullptr))
      pa_operation_unref(op);
    pa_threaded_mainloop_unlock(loop_);
  }

 private:
  pa_threaded_mainloop* loop_;
  pa_context* context_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "load" && argc == 6) {
    Volume volume;
    const double seconds = std::atof(argv[2]);
    const int rate = std::atoi(argv[3]);
    const auto low = static_cast<pa_volume_t>(std::atol(argv[4]));
    const auto high = static_cast<pa_volume_t>(std::atol(argv[5]));
    const auto step = std::chrono::microseconds(1000000 / rate);
    const int count = static_cast<int>(seconds * rate);
    auto next = Clock::now();
    for (int i = 0; i < count; ++i) {
      volume.Set(low + static_cast<pa_volume_t>((high - low) * (i % 10) / 9));
      next += step;
      std::this_thread::sleep_until(next);
    }
    return 0;
  }
  if (argc < 6) {
    std::fprintf(stderr, "usage: probe first-change|latency|load ...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const int w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  auto changedSince = [&](const std::vector<char>& before, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (Grab(display, x, y, w, h) != before) return true;
    }
    return false;
  };
  if (mode == "first-change" && argc == 7) {
    const std::vector<char> before = Grab(display, x, y, w, h);
    std::printf("ready\n");
    std::fflush(stdout);
    const auto limit = std::chrono::milliseconds(static_cast<long>(std::atof(argv[6]) * 1000));
    if (!changedSince(before, limit)) return 1;
    std::printf("%lld\n", WallNs());
    return 0;
  }
  if (mode == "latency" && argc == 9) {
    Volume volume;
    const int count = std::atoi(argv[6]);
    const bool mute = std::strcmp(argv[7], "mute") == 0;
    const pa_volume_t levels[2] = {static_cast<pa_volume_t>(std::atol(argv[7])),
                                   static_cast<pa_volume_t>(std::atol(argv[8]))};
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(50, 1050);
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
      const std::vector<char> before = Grab(display, x, y, w, h);
      const auto sent = Clock::now();
      if (mute) {
        volume.SetMute(i % 2 == 0);
      } else {
        volume.Set(levels[i % 2]);
      }
      if (changedSince(before, std::chrono::milliseconds(3000))) {
        std::printf("%lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent)
                            .count()));
      } else {
        std::printf("-\n");
      }
      std::fflush(stdout);
    }
    return 0;
  }
  std::fprintf(stderr, "usage: probe first-change|latency|load ...\n");
  return 2;
}
