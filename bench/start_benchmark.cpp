// What a large skin costs at start, beside the built-in one, with the whole plug-in on the
// simulated desktop: from the form's creation (settings and skins read from the run folder) to
// its first presented face (FirstFrame), and from there through the first tick, which lays the
// slider out at the skin's size and presents it (FirstTick); and the part of the first frame that
// is the back skin's file: read and decoded (SkinFromFile), decoded from bytes in memory
// (SkinFromBytes). Arg: the back skin's side (0 is the built-in skin); a side of N is an N x N
// 24-bit file, a window of N x N/2.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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

// A run folder with a side x side back skin (empty half on top, filled half below), or none.
class RunFolder {
 public:
  explicit RunFolder(int side) {
    char name[] = "/tmp/quenbrel-start-XXXXXX";
    folder_ = mkdtemp(name);
    folder_ += "/";
    if (side > 0) {
      TBitmap track;
      track.SetSize(side, side);
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
          track.SetPixel(x, y,
                         y < side / 2 ? 0x808080u + static_cast<std::uint32_t>(x % 64) : 0x2060C0u);
      }
      SaveBmpFile(folder_ + "quenbrel_back.bmp", track);
      std::ofstream(folder_ + "quenbrel.ini") << "[plugin]\nsx2=" << (side - 4) << "\n";
    }
  }
  ~RunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Path() const { return folder_; }
  std::string BackSkin() const { return folder_ + "quenbrel_back.bmp"; }

 private:
  std::string folder_;
};

// The plug-in on a simulated desktop without a host (no message box is asked for when the
// host is there), up to its first presented face.
class StartedSlider {
 public:
  explicit StartedSlider(const std::string& folder) : desktop_({1920, 1080}) {
    desktop_.AddForeignWindow("TForm1", "Orvandel", {0, 0, 1920, 200});
    backends_ =
        std::make_unique<platform::ScopedBackends>(platform::Backends{&desktop_, &multimedia_});
    application_ = std::make_unique<TApplication>();
    Application->Initialize();
    Application->SetTitle("quenbrel");
    Application->CreateForm(Form1, [folder] { return folder; });
    Form1->Show();
    Settle();
  }
  ~StartedSlider() {
    application_.reset();
    backends_.reset();
  }
  void FirstTick() {
    desktop_.AdvanceToNextTimer(1000);
    Settle();
  }
  int Presents() const { return desktop_.Info(Form1->Handle())->presentCount; }

 private:
  static void Settle() {
    MessageLoop* loop = CurrentMessageLoop();
    loop->ProcessMessages();
    loop->RunIdleWork();
  }

  platform::SimDesktop desktop_;
  platform::SimMultimedia multimedia_;
  std::unique_ptr<platform::ScopedBackends> backends_;
  std::unique_ptr<TApplication> application_;
};

void StartToFirstFrame(benchmark::State& state) {
  const RunFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto slider = std::make_unique<StartedSlider>(folder.Path());
    benchmark::DoNotOptimize(slider->Presents());
    state.PauseTiming();
    slider.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(StartToFirstFrame)->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond);

void FirstTickLaysOut(benchmark::State& state) {
  const RunFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto slider = std::make_unique<StartedSlider>(folder.Path());
    state.ResumeTiming();
    slider->FirstTick();
    benchmark::DoNotOptimize(slider->Presents());
    state.PauseTiming();
    slider.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(FirstTickLaysOut)->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond);

void SkinFromFile(benchmark::State& state) {
  const RunFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TBitmap skin;
    skin.LoadFromFile(folder.BackSkin());
    benchmark::DoNotOptimize(skin.ScanLine(0));
  }
}
BENCHMARK(SkinFromFile)->Arg(4096)->Unit(benchmark::kMillisecond);

void SkinFromBytes(benchmark::State& state) {
  const RunFolder folder(static_cast<int>(state.range(0)));
  std::ifstream in(folder.BackSkin(), std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  for (auto _ : state) {
    TBitmap skin;
    skin.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(skin.ScanLine(0));
  }
}
BENCHMARK(SkinFromBytes)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenbrel
