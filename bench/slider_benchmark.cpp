// What a user's actions cost: decoding the built-in skins, the layout of a tick that finds the
// knob out of place, a drag step (the track redrawn and the face composed), and a skin's turn.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/skins.h"
#include "app/slider_drawing.h"
#include "app/slider_preview.h"
#include "framework/bitmap.h"
#include "resources/builtin_skins.h"

namespace quenbrel {
namespace {

// A designed window with the built-in skins and the default settings, laid out once.
struct LaidOutWindow {
  DesignedWindow designed;
  LaidOutWindow() {
    designed.CreateAndShow("/nonexistent-folder/");
    designed.FirstTick(0, {1024, 768});
  }
};

void DecodeBuiltinSkins(benchmark::State& state) {
  for (auto _ : state) {
    TBitmap back;
    TBitmap knob;
    back.LoadFromBytes(BuiltinSkinBmp(kTrackSkinResource));
    knob.LoadFromBytes(BuiltinSkinBmp(kKnobSkinResource));
    benchmark::DoNotOptimize(back.ScanLine(0));
    benchmark::DoNotOptimize(knob.ScanLine(0));
  }
}
BENCHMARK(DecodeBuiltinSkins);

void LayOutForANewVolume(benchmark::State& state) {
  LaidOutWindow window;
  std::uint16_t volume = 0;
  for (auto _ : state) {
    volume = static_cast<std::uint16_t>(volume + 997);
    LayOutSlider(window.designed.View(), volume);
    benchmark::DoNotOptimize(window.designed.img1.Canvas().ScanLine(0));
  }
}
BENCHMARK(LayOutForANewVolume);

void DragStepAndComposeTheFace(benchmark::State& state) {
  LaidOutWindow window;
  std::int32_t edge = 2;
  for (auto _ : state) {
    edge = edge == 96 ? 2 : edge + 1;
    window.designed.img2.SetLeft(edge);
    DrawTrack(window.designed.View(), edge);
    Framebuffer face = window.designed.Face();
    benchmark::DoNotOptimize(face.pixels.data());
  }
}
BENCHMARK(DragStepAndComposeTheFace);

void TurnTheSkins(benchmark::State& state) {
  SkinBitmaps skins;
  skins.BackBitmap.LoadFromBytes(BuiltinSkinBmp(kTrackSkinResource));
  skins.SliderBitmap.LoadFromBytes(BuiltinSkinBmp(kKnobSkinResource));
  for (auto _ : state) {
    RotateSkins(skins);
    benchmark::DoNotOptimize(skins.BackBitmap.ScanLine(0));
  }
}
BENCHMARK(TurnTheSkins);

}  // namespace
}  // namespace quenbrel
