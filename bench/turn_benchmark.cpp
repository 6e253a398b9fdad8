// The quarter turn of the vertical slider's skins, on a 4096x4096 24-bit picture and on the
// built-in track's size (100x28), side by side with copies of the same bytes: into memory
// already allocated (memcpy) and into a fresh allocation (malloc_memcpy). quenbrel_turn is
// RotateQuarterTurn, which makes its picture in fresh memory; quenbrel_turn_rows the turn of
// the rows alone, into memory already allocated, as memcpy copies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/skins.h"
#include "framework/bitmap.h"
#include "framework/quarter_turn.h"

namespace quenbrel {
namespace {

TBitmap Picture(int width, int height) {
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  std::uint32_t state = 1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int i = 0; i < width * 3; ++i) {
      state = state * 1664525u + 1013904223u;
      row[i] = static_cast<std::uint8_t>(state >> 24);
    }
  }
  return bitmap;
}

std::size_t PictureBytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

void Turn(benchmark::State& state, int width, int height) {
  TBitmap bitmap = Picture(width, height);
  for (auto _ : state) {
    RotateQuarterTurn(bitmap);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * PictureBytes(width, height)));
}

// The turn's own work, into rows already allocated and touched, as memcpy copies.
void TurnRows(benchmark::State& state, int width, int height) {
  const TBitmap bitmap = Picture(width, height);
  TBitmap turned = Picture(height, width);
  std::vector<const std::uint8_t*> sourceRows;
  for (int y = 0; y < height; ++y) sourceRows.push_back(bitmap.ScanLine(y));
  std::vector<std::uint8_t*> targetRows;
  for (int y = 0; y < width; ++y) targetRows.push_back(turned.ScanLine(y));
  for (auto _ : state) {
    TurnRowsQuarterAnticlockwise(sourceRows, targetRows, width);
    benchmark::DoNotOptimize(targetRows[0]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * PictureBytes(width, height)));
}

void Memcpy(benchmark::State& state, int width, int height) {
  const TBitmap bitmap = Picture(width, height);
  const std::size_t bytes = PictureBytes(width, height);
  std::vector<std::uint8_t> copy(bytes);
  for (auto _ : state) {
    std::memcpy(copy.data(), bitmap.ScanLine(0), bytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void MallocMemcpy(benchmark::State& state, int width, int height) {
  const TBitmap bitmap = Picture(width, height);
  const std::size_t bytes = PictureBytes(width, height);
  for (auto _ : state) {
    auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes));
    std::memcpy(copy, bitmap.ScanLine(0), bytes);
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
    std::free(copy);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

const bool kRegistered = [] {
  const std::pair<int, int> sizes[] = {{4096, 4096}, {100, 28}};
  for (const auto& [width, height] : sizes) {
    const std::string prefix =
        "QuarterTurn/rgb24/" + std::to_string(width) + "x" + std::to_string(height) + "/";
    const std::pair<const char*, void (*)(benchmark::State&, int, int)> cases[] = {
        {"quenbrel_turn", Turn},
        {"quenbrel_turn_rows", TurnRows},
        {"memcpy", Memcpy},
        {"malloc_memcpy", MallocMemcpy}};
    for (const auto& [what, function] : cases) {
      auto* b = benchmark::RegisterBenchmark((prefix + what).c_str(), function, width, height);
      b->Unit(width > 1000 ? benchmark::kMillisecond : benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace quenbrel
