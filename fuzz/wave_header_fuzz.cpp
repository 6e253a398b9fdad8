// The WAV header reader on any bytes: the first 8 bytes of the input give the file's size
// (little-endian; it may claim more than the bytes given, as a file read only at its head does),
// the rest are the file's first bytes. A header it accepts describes a PCM format the player can
// open and a data chunk that lies inside the file and holds whole frames; a refusal says why.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "audio/wave_file.h"
#include "framework/limits.h"
#include "fuzz/fuzz_support.h"

using quenbrel::fuzz::PropertyBroken;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t fileSize = 0;
  for (int i = 7; i >= 0; --i) fileSize = (fileSize << 8) | data[i];
  const std::span<const std::uint8_t> head(data + 8, size - 8);
  // The file holds at least the bytes read from it.
  if (fileSize < head.size()) fileSize = head.size();

  const quenbrel::WaveFileLayout layout = quenbrel::ReadWaveHeader(head, fileSize);
  if (!layout.ok) {
    if (layout.errorText.empty()) PropertyBroken("a refused header gives no reason");
    return 0;
  }
  const WAVEFORMATEX& format = layout.format;
  if (format.wFormatTag != WAVE_FORMAT_PCM) PropertyBroken("a format that is not PCM accepted");
  if (format.nChannels != 1 && format.nChannels != 2) PropertyBroken("a channel count accepted");
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16)
    PropertyBroken("a sample size accepted");
  if (format.nSamplesPerSec == 0 || format.nSamplesPerSec > 65535)
    PropertyBroken("a sample rate accepted");
  const std::uint32_t frame = format.nChannels * (format.wBitsPerSample / 8u);
  if (format.nBlockAlign != frame) PropertyBroken("the block alignment disagrees with the format");
  if (format.nAvgBytesPerSec != format.nSamplesPerSec * frame)
    PropertyBroken("the byte rate disagrees with the format");
  if (layout.dataBytes % frame != 0) PropertyBroken("the data holds part of a frame");
  if (layout.dataOffset < quenbrel::kWaveHeaderSize - 8 ||
      layout.dataOffset > quenbrel::limits::kMaxWaveHeaderBytes)
    PropertyBroken("the data starts at byte " + std::to_string(layout.dataOffset));
  if (layout.dataOffset > fileSize || layout.dataBytes > fileSize - layout.dataOffset)
    PropertyBroken("the data reaches past the end of the file");
  return 0;
}
