// What a user's actions cost: decoding the built-in skins, the layout of a tick that finds the
// knob out of place, a drag step (the track redrawn and the face composed), and a skin's turn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "app/skins.h"
#include "app/slider_drawing.h"
#include "framework/bitmap.h"
#include "resources/builtin_skins.h"
#include "tools/preview/form_preview.h"

namespace quenbrel {
namespace {

// Runs body on the plug-in's form with the built-in skins and the default settings, once its
// first tick has laid it out.
void WithLaidOutForm(const std::function<void(TForm1&, const SliderView&)>& body) {
  RunToFirstTick({"/nonexistent-folder/", 0, {1024, 768}}, [&](TForm1& form) {
    const SliderView view{form.PluginSettings(), form.Skins(), form, *form.img1, *form.img2};
    body(form, view);
  });
}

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
  WithLaidOutForm([&](TForm1& form, const SliderView& view) {
    std::uint16_t volume = 0;
    for (auto _ : state) {
      volume = static_cast<std::uint16_t>(volume + 997);
      LayOutSlider(view, volume);
      benchmark::DoNotOptimize(form.img1->Canvas().ScanLine(0));
    }
  });
}
BENCHMARK(LayOutForANewVolume);

void DragStepAndComposeTheFace(benchmark::State& state) {
  WithLaidOutForm([&](TForm1& form, const SliderView& view) {
    std::int32_t edge = 2;
    for (auto _ : state) {
      edge = edge == 96 ? 2 : edge + 1;
      form.img2->SetLeft(edge);
      DrawTrack(view, edge);
      Framebuffer face = form.ComposeFace();
      benchmark::DoNotOptimize(face.pixels.data());
    }
  });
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
