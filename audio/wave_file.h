// The RIFF WAVE file format as the recorder and the player use it: the 44-byte header that a
// recording starts with, and a reader of a PCM file's header that checks every size it gives
// against the file. The reader is a pure function over bytes; it never trusts the file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/multimedia.h"

namespace quenbrel {

inline constexpr std::size_t kWaveHeaderSize = 44;
// Where the header keeps the RIFF chunk's size and the data chunk's size.
inline constexpr std::int64_t kRiffSizeOffset = 4;
inline constexpr std::int64_t kDataSizeOffset = 40;

// RIFF, a 16-byte "fmt " chunk of `format`, and the data chunk's header at byte 36, with both
// sizes 0 until the recording ends.
std::array<std::uint8_t, kWaveHeaderSize> MakeWaveHeader(const WAVEFORMATEX& format);

struct WaveFileLayout {
  bool ok = false;
  std::string errorText;         // why the file is refused, when !ok
  WAVEFORMATEX format{};         // PCM, 1 or 2 channels of 8 or 16 bits, a 16-bit sample rate
  std::uint64_t dataOffset = 0;  // the first sample's byte in the file
  std::uint64_t dataBytes = 0;   // whole frames only: a trailing partial frame is left out
};

// Reads the header of a PCM RIFF WAVE file of `fileSize` bytes from its first bytes, `head`
// (at least the header; limits::kMaxWaveHeaderBytes are enough for any file it accepts).
WaveFileLayout ReadWaveHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize);

}  // namespace quenbrel
