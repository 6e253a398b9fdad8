// What a block costs the GUI thread, on the simulated devices: the recording completion of a
// 16-bit stereo block of 32768 bytes (the trigger test, or the write, split and OnRecord, and
// the hand-back), and the player's completion and feeding of the next block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio.h"
#include "framework/message_loop.h"
#include "framework/stream.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_multimedia.h"

namespace quenbrel {
namespace {

struct SimulatedComponent {
  platform::SimDesktop desktop;
  platform::SimMultimedia devices;
  platform::ScopedBackends backends{{&desktop, &devices}};
  MessageLoop loop;
  TComponent owner;
  TAudio& audio = CreateComponent<TAudio>(owner);
  SimulatedComponent() { devices.SetWaveDevices(1, 1); }
};

// A recording stream that counts what it is given and keeps none of it.
class DiscardingStream : public TStream {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void*, std::int64_t count) override {
    size_ = std::max(size_, position_ + count);
    position_ += count;
    return count;
  }
  bool Seek(std::int64_t position) override {
    position_ = position;
    return true;
  }
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return size_; }

 private:
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
};

// Argument 0: waiting for a trigger level that no sample reaches (every sample is tested);
// 1: triggered (every block is written, split and delivered).
void RecordAStereoBlock(benchmark::State& state) {
  SimulatedComponent sim;
  TRecorder& recorder = sim.audio.Recorder();
  recorder.SetChannels(TChannels::Stereo);
  recorder.SetBitsPerSample(TBPS::_16);
  recorder.SetSplitChannels(true);
  recorder.SetTrigLevel(30000);
  std::uint64_t delivered = 0;
  sim.audio.OnRecord = [&](TPersistent*, void*, void*, std::uint16_t size) { delivered += size; };
  recorder.Start(std::make_unique<DiscardingStream>(), state.range(0) == 1);
  sim.loop.ProcessMessages();
  const std::vector<std::uint8_t> block(recorder.BufferLength, 0);
  const std::uintptr_t wave = sim.devices.OpenWaveHandle(true);
  std::uint64_t n = 0;
  for (auto _ : state) {
    sim.devices.DeliverRecordedBlock(wave, block);
    sim.loop.ProcessMessages();
    if (++n % 1024 == 0) sim.devices.ClearCalls();  // the simulation's log, kept small
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * recorder.BufferLength);
  benchmark::DoNotOptimize(delivered);
}
BENCHMARK(RecordAStereoBlock)->Arg(0)->Arg(1);

void PlayABlock(benchmark::State& state) {
  SimulatedComponent sim;
  TPlayer& player = sim.audio.Player();
  player.SetChannels(TChannels::Stereo);
  player.SetBitsPerSample(TBPS::_16);
  const std::vector<std::uint8_t> sound(std::size_t{player.BufferLength} * 4, 1);
  // Endless: the stream is played again whenever it runs out.
  player.Start(std::make_unique<TMemoryStream>(sound), 65535);
  sim.loop.ProcessMessages();
  const std::uintptr_t wave = sim.devices.OpenWaveHandle(false);
  std::uint64_t n = 0;
  for (auto _ : state) {
    if (++n % 1024 == 0) sim.devices.ClearCalls();
    if (player.LoopCount < 2) player.LoopCount = 65535;
    sim.devices.CompleteNextBlock(wave);
    sim.loop.ProcessMessages();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * player.BufferLength);
}
BENCHMARK(PlayABlock);

}  // namespace
}  // namespace quenbrel
