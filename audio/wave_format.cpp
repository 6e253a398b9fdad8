/*
 * Turns a few settings into a PCM record, a buffer's byte length and a cleared buffer header,
 * keeping no state between calls.
 */
#include "audio/wave_format.h"

namespace quenbrel {

void FillWaveFormat(WAVEFORMATEX& format, TChannels channels, TBPS bitsPerSample,
                    std::uint16_t sampleRate) {
  format.wBitsPerSample = bitsPerSample == TBPS::_16 ? 16 : 8;
  format.cbSize = 0;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels == TChannels::Stereo ? 2 : 1;
  format.nSamplesPerSec = sampleRate;
  // Needs nChannels set above, and the byte rate below needs this in turn: 16-bit stereo gives 2 *
  // 2 = 4 bytes a frame, and 44100 frames a second 176400 bytes.
  format.nBlockAlign =
      static_cast<WORD>(bitsPerSample == TBPS::_16 ? format.nChannels * 2u : format.nChannels);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
}

std::uint16_t BufferLengthFor(std::uint16_t noSamples, WORD blockAlign) {
  return static_cast<std::uint16_t>((std::uint32_t{noSamples} * std::uint32_t{blockAlign}) &
                                    0xFFFFu);
}

void ResetWaveHeader(WAVEHDR& header, DWORD bufferLength) {
  header.dwBufferLength = bufferLength;
  header.dwBytesRecorded = 0;
  header.dwUser = 0;
  header.dwFlags = 0;
  header.dwLoops = 0;
  header.lpNext = nullptr;
  header.reserved = 0;
}

}  // namespace quenbrel
