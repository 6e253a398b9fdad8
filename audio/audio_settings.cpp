#include "audio/audio_settings.h"

#include "audio/audio.h"

namespace quenbrel {

template <class Value>
void TAudioSettings::ApplyFormatSetting(Value TAudioSettings::*setting, Value value) {
  // A side whose device is open keeps its format: its buffers belong to the device until it
  // closes. The change is refused there, and reported when it was asked of that side.
  auto apply = [&](TAudioSettings& side) {
    if (side.*setting == value) return;
    if (side.DeviceActive) {
      if (&side == this) Owner->ErrorText = "Format not changed while the device is open";
      return;
    }
    side.*setting = value;
    side.RebuildBuffers();
  };
  if (Owner->SeparateCtrls) {
    apply(*this);
  } else {
    apply(Owner->Player());
    apply(Owner->Recorder());
  }
}

void TAudioSettings::SetChannels(TChannels value) {
  ApplyFormatSetting(&TAudioSettings::channels_, value);
  // A recorder that is no longer stereo cannot split its blocks.
  TRecorder& recorder = Owner->Recorder();
  recorder.SetSplitChannels(recorder.SplitChannels());
}

void TAudioSettings::SetBitsPerSample(TBPS value) {
  ApplyFormatSetting(&TAudioSettings::bitsPerSample_, value);
}

void TAudioSettings::SetSampleRate(std::uint16_t value) {
  ApplyFormatSetting(&TAudioSettings::sampleRate_, value);
}

void TAudioSettings::SetNoSamples(std::uint16_t value) {
  for (TAudioSettings* side : {static_cast<TAudioSettings*>(&Owner->Player()),
                               static_cast<TAudioSettings*>(&Owner->Recorder())}) {
    if (side->noSamples_ == value) continue;
    if (side->DeviceActive) {
      if (side == this) Owner->ErrorText = "Format not changed while the device is open";
      continue;
    }
    side->noSamples_ = value;
    side->RebuildBuffers();
  }
}

bool TAudioSettings::AllocateBuffers() {
  AudioMemory& memory = Owner->Memory();
  FreeBuffers();  // a side starts empty; this only matters for a caller that forgot to free

  WaveFormat = AllocateRecord<WAVEFORMATEX>(memory);
  if (!WaveFormat) {
    Owner->ErrorText = "Not enough memory to allocate WaveFormat";
    return false;
  }
  FillWaveFormat(*WaveFormat, channels_, bitsPerSample_, sampleRate_);
  BufferLength = BufferLengthFor(noSamples_, WaveFormat->nBlockAlign);

  for (int i = 0; i < kSlots; ++i) {
    auto slot = static_cast<std::size_t>(i);
    Headers[slot] = AllocateRecord<WAVEHDR>(memory);
    if (!Headers[slot]) {
      Owner->ErrorText = "Not enough memory to allocate WaveHeader";
      return false;
    }
    Buffers[slot] = AllocateBytes(memory, BufferLength);
    if (Buffers[slot]) RightBuffers[slot] = AllocateBytes(memory, BufferLength / 2u);
    if (!Buffers[slot] || !RightBuffers[slot]) {
      Owner->ErrorText = "Not enough memory to allocate Wave Buffer";
      return false;
    }
    Headers[slot]->lpData = Buffers[slot].get();
  }
  return true;
}

void TAudioSettings::FreeBuffers() {
  if (!WaveFormat) return;
  WaveFormat.reset();
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    Buffers[slot].reset();
    RightBuffers[slot].reset();
    Headers[slot].reset();
  }
}

void TAudioSettings::RebuildBuffers() {
  if (DeviceActive) return;  // the device still holds the buffers; the format is unchanged
  FreeBuffers();
  AllocateBuffers();
}

}  // namespace quenbrel
