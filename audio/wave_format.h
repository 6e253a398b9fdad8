// The PCM format of a wave side: its settings, the WAVEFORMATEX record built from them, the
// byte length of one data buffer and the header that carries it.
#pragma once

#include <cstdint>

#include "platform/multimedia.h"

namespace quenbrel {

enum class TChannels : std::uint8_t { Mono, Stereo };
enum class TBPS : std::uint8_t { _8, _16 };

// Fills every field of the record (cbSize 0: no extra bytes follow).
void FillWaveFormat(WAVEFORMATEX& format, TChannels channels, TBPS bitsPerSample,
                    std::uint16_t sampleRate);

// NoSamples frames of nBlockAlign bytes, kept in 16 bits: the product wraps modulo 65536
// (16384 frames of 16-bit stereo give 0).
std::uint16_t BufferLengthFor(std::uint16_t noSamples, WORD blockAlign);

// A data buffer's header as a device takes it at its first prepare: `bufferLength` bytes,
// nothing recorded, no flags or loops, linked to nothing.
void ResetWaveHeader(WAVEHDR& header, DWORD bufferLength);

}  // namespace quenbrel
