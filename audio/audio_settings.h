// TAudioSettings: what the recording and the playing side share: the PCM format settings, the
// format record built from them and the ring of four buffer slots, with the setters that keep the
// two sides in step and rebuild their buffers.
#pragma once

#include <array>
#include <cstdint>

#include "audio/allocation.h"
#include "audio/wave_format.h"
#include "framework/component.h"
#include "platform/multimedia.h"

namespace quenbrel {

class TAudio;

class TAudioSettings : public TPersistent {
 public:
  static constexpr int kSlots = 4;

  TAudio* Owner = nullptr;
  std::array<AudioBlock<WAVEHDR>, kSlots> Headers;
  std::array<AudioBlock<char[]>, kSlots> Buffers;       // BufferLength bytes each
  std::array<AudioBlock<char[]>, kSlots> RightBuffers;  // BufferLength / 2 bytes each
  std::int32_t SubmitIndex = 0;
  std::int32_t DoneIndex = 0;
  std::int32_t QueuedCount = 0;
  bool DeviceActive = false;

  // Format settings. With the owner's SeparateCtrls false a change reaches both sides, the
  // player first; each side whose value differs stores it and rebuilds its buffers. A side whose
  // device is open (DeviceActive) keeps its format until the device closes.
  TChannels Channels() const { return channels_; }
  void SetChannels(TChannels value);
  TBPS BitsPerSample() const { return bitsPerSample_; }
  void SetBitsPerSample(TBPS value);
  std::uint16_t SampleRate() const { return sampleRate_; }
  void SetSampleRate(std::uint16_t value);
  std::uint16_t NoSamples() const { return noSamples_; }

  AudioBlock<WAVEFORMATEX> WaveFormat;
  std::uint16_t BufferLength = 0;
  bool DeviceOpen = false;

  // Builds the format record and the four slots from the current settings; false, with the
  // message in the owner's ErrorText, when memory runs out (what was allocated stays).
  bool AllocateBuffers();
  // Releases everything AllocateBuffers made; nothing to do when the side holds no format record.
  void FreeBuffers();
  // FreeBuffers then AllocateBuffers; a failure only leaves its message in ErrorText. Nothing
  // happens while the side's device is open.
  void RebuildBuffers();

 protected:
  // Both sides hold NoSamples; the player changes first, and SeparateCtrls is not consulted.
  void SetNoSamples(std::uint16_t value);

 private:
  friend class TAudio;
  template <class Value>
  void ApplyFormatSetting(Value TAudioSettings::*setting, Value value);

  TChannels channels_ = TChannels::Mono;
  TBPS bitsPerSample_ = TBPS::_8;
  std::uint16_t sampleRate_ = 0;
  std::uint16_t noSamples_ = 0;
};

}  // namespace quenbrel
