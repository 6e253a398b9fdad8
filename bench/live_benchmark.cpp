// What the live slider costs per event, with the whole plug-in on the simulated desktop: a drag
// step (the pointer's move routed to the knob, the volume set, the face composed and presented)
// and an update driven by the mixer's change notification (the volume read, the slider laid out,
// the face composed and presented), for the built-in skin and 1920- and 8192-pixel-wide ones.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/plugin_window.h"
#include "framework/application.h"
#include "framework/bitmap.h"
#include "framework/bmp_encoder.h"
#include "framework/message_loop.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_multimedia.h"

namespace quenbrel {
namespace {

constexpr DWORD kVolumeControl = 1;
constexpr DWORD kMuteControl = 2;

platform::SimMixerDevice MasterMixer() {
  platform::SimMixerLine master;
  master.name = "Master Volume";
  master.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  master.controls = {{kVolumeControl, MIXERCONTROL_CONTROLTYPE_VOLUME, {0, 0}, "Master Volume"},
                     {kMuteControl, MIXERCONTROL_CONTROLTYPE_MUTE, {0}, "Mute"}};
  return {"Simulated Mixer", {master}};
}

// A track skin of the given width: two halves of 14 rows, empty on top, filled below.
void WriteWideTrack(const std::string& path, int width) {
  TBitmap track;
  track.SetSize(width, 28);
  for (int y = 0; y < 28; ++y) {
    for (int x = 0; x < width; ++x)
      track.SetPixel(x, y, y < 14 ? 0x808080u + static_cast<std::uint32_t>(x % 64) : 0x2060C0u);
  }
  SaveBmpFile(path, track);
}

// The plug-in docked in a host on the simulated desktop, shown and past its first tick.
class LiveSlider {
 public:
  explicit LiveSlider(int trackWidth) : desktop_({trackWidth >= 1024 ? 1920 : 1024, 1080}) {
    char name[] = "/tmp/quenbrel-bench-XXXXXX";
    folder_ = mkdtemp(name);
    folder_ += "/";
    if (trackWidth > 100) {
      WriteWideTrack(folder_ + "quenbrel_back.bmp", trackWidth);
      std::ofstream(folder_ + "quenbrel.ini")
          << "[plugin]\nsx2=" << (trackWidth - 4) << "\nxf=0\nyf=0\n";
    } else {
      std::ofstream(folder_ + "quenbrel.ini") << "[plugin]\nxf=0\nyf=0\n";
    }
    multimedia_.AddMixer(MasterMixer());
    desktop_.AddForeignWindow("TForm1", "Orvandel", {0, 0, desktop_.ScreenSize().width, 200});
    backends_ =
        std::make_unique<platform::ScopedBackends>(platform::Backends{&desktop_, &multimedia_});
    application_ = std::make_unique<TApplication>();
    Application->Initialize();
    Application->SetTitle("quenbrel");
    const std::string folder = folder_;
    Application->CreateForm(Form1, [folder] { return folder; });
    Form1->Show();
    Settle();
    desktop_.AdvanceToNextTimer(1000);  // the first tick lays the slider out
    Settle();
  }
  ~LiveSlider() {
    application_.reset();
    backends_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // What the message loop does with the events there are now, and then when it goes idle.
  void Settle() {
    MessageLoop* loop = CurrentMessageLoop();
    loop->ProcessMessages();
    loop->RunIdleWork();
  }

  platform::SimDesktop& Desktop() { return desktop_; }
  platform::SimMultimedia& Multimedia() { return multimedia_; }
  Point KnobOnScreen() const {
    const Point origin = Form1->ClientOrigin();
    return {origin.x + Form1->img2->Left() + Form1->img2->Width() / 2,
            origin.y + Form1->img2->Top() + Form1->img2->Height() / 2};
  }
  int Presents() const { return desktop_.Info(Form1->Handle())->presentCount; }

 private:
  std::string folder_;
  platform::SimDesktop desktop_;
  platform::SimMultimedia multimedia_;
  std::unique_ptr<platform::ScopedBackends> backends_;
  std::unique_ptr<TApplication> application_;
};

// Arg: the track skin's width (100 is the built-in skin).
void DragStepPresented(benchmark::State& state) {
  LiveSlider slider(static_cast<int>(state.range(0)));
  const Point knob = slider.KnobOnScreen();
  slider.Desktop().PressButton(platform::SimDesktop::Button::kLeft, knob);
  slider.Settle();
  const int presentsBefore = slider.Presents();
  std::int32_t step = 0;
  for (auto _ : state) {
    step = (step + 1) % 40;
    slider.Desktop().MovePointer({knob.x + step, knob.y});
    slider.Settle();
    if (step == 0) slider.Multimedia().ClearCalls();
  }
  state.counters["presents_per_step"] = static_cast<double>(slider.Presents() - presentsBefore) /
                                        static_cast<double>(state.iterations());
  slider.Desktop().ReleaseButton(platform::SimDesktop::Button::kLeft, knob);
  slider.Settle();
}
BENCHMARK(DragStepPresented)->Arg(100)->Arg(1920)->Arg(8192);

// Arg: the track skin's width. Each change moves the knob by a few pixels.
void NotifiedUpdatePresented(benchmark::State& state) {
  LiveSlider slider(static_cast<int>(state.range(0)));
  const int presentsBefore = slider.Presents();
  DWORD volume = 0;
  for (auto _ : state) {
    volume = (volume + 4099) % 65536;
    slider.Multimedia().ChangeControl(0, kVolumeControl, {volume, volume});
    slider.Settle();
    slider.Multimedia().ClearCalls();
  }
  state.counters["presents_per_update"] = static_cast<double>(slider.Presents() - presentsBefore) /
                                          static_cast<double>(state.iterations());
}
BENCHMARK(NotifiedUpdatePresented)->Arg(100)->Arg(1920)->Arg(8192);

}  // namespace
}  // namespace quenbrel
