/*
 * Writes the 44-byte header a recording starts with and parses the header of a file to be played.
 * Numbers are put together byte by byte, low byte first, so neither the host's byte order nor
 * alignment matters. The reader walks the chunks from byte 12, skips the unknown ones, and
 * succeeds only at a data chunk that follows an accepted fmt chunk. Positions are 64-bit, so
 * adding 32-bit chunk sizes to them cannot wrap.
 */
#include "audio/wave_file.h"

#include <algorithm>
#include <cstring>

#include "framework/limits.h"

namespace quenbrel {
namespace {

void PutU16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFFu);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
  PutU16(at, value & 0xFFFFu);
  PutU16(at + 2, value >> 16);
}

std::uint32_t U16(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8;
}

// The bytes 44 AC 00 00 (hex) read as 0xAC44, which is 44100.
std::uint32_t U32(const std::uint8_t* at) { return U16(at) | U16(at + 2) << 16; }

// Format tags of sample kinds the player does not take, named in its refusal.
constexpr WORD kFloatFormatTag = 3;
constexpr WORD kExtensibleFormatTag = 0xFFFE;

// The array of five holds four characters and the terminator, which is not compared. The caller
// must have checked that four bytes are readable at `at`.
bool Tag(const std::uint8_t* at, const char (&tag)[5]) { return std::memcmp(at, tag, 4) == 0; }

// Starts from a fresh layout, so a format that was already partly read never leaves with a
// refusal.
WaveFileLayout Refuse(std::string text) {
  WaveFileLayout layout;
  layout.errorText = std::move(text);
  return layout;
}

}  // namespace

std::array<std::uint8_t, kWaveHeaderSize> MakeWaveHeader(const WAVEFORMATEX& format) {
  std::array<std::uint8_t, kWaveHeaderSize> header{};
  std::uint8_t* h = header.data();
  std::memcpy(h, "RIFF", 4);
  // ReadWaveHeader takes a 0 left here as the mark of a recording that was cut off.
  PutU32(h + 4, 0);  // RIFF size, filled in when the recording ends
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutU32(h + 16, 16);
  PutU16(h + 20, format.wFormatTag);
  PutU16(h + 22, format.nChannels);
  PutU32(h + 24, format.nSamplesPerSec);
  PutU32(h + 28, format.nAvgBytesPerSec);
  PutU16(h + 32, format.nBlockAlign);
  PutU16(h + 34, format.wBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, 0);  // data size, likewise
  return header;
}

WaveFileLayout ReadWaveHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  const std::uint64_t available = std::min<std::uint64_t>(head.size(), fileSize);
  if (available < 12 || !Tag(head.data(), "RIFF") || !Tag(head.data() + 8, "WAVE")) {
    return Refuse("not a RIFF WAVE file");
  }
  // A recorder that was killed before it ended leaves the sizes of its header at 0; the data
  // is all there, but nothing says how much of it there is.
  if (U32(head.data() + 4) == 0) {
    return Refuse("the file was not completed (its RIFF size is 0): a recording that was cut off");
  }
  // The RIFF chunk may be followed by other bytes, but it cannot be longer than the file.
  const std::uint64_t riffEnd = 8 + std::uint64_t{U32(head.data() + 4)};
  if (riffEnd > fileSize) return Refuse("the RIFF size is larger than the file");

  WaveFileLayout layout;
  bool haveFormat = false;
  std::uint64_t at = 12;
  for (;;) {
    // The order matters: passing riffEnd means the chunk does not exist, while passing only
    // `available` means that `head` ends too early to tell.
    if (at + 8 > riffEnd) return Refuse(haveFormat ? "no data chunk" : "no fmt chunk");
    if (at + 8 > available) {
      return Refuse("the header is longer than " + std::to_string(limits::kMaxWaveHeaderBytes) +
                    " bytes");
    }
    const std::uint8_t* chunk = head.data() + at;
    const std::uint64_t size = U32(chunk + 4);
    const std::uint64_t body = at + 8;
    if (body + size > riffEnd) return Refuse("a chunk is larger than the RIFF chunk");

    if (Tag(chunk, "fmt ")) {
      // A longer chunk is accepted: only its first 16 bytes are read, and the step to the next
      // chunk uses the full size.
      if (size < 16) return Refuse("the fmt chunk is too short");
      if (body + 16 > available) return Refuse("the header is cut short");
      const std::uint8_t* f = head.data() + body;
      WAVEFORMATEX& format = layout.format;
      format.wFormatTag = static_cast<WORD>(U16(f));
      format.nChannels = static_cast<WORD>(U16(f + 2));
      format.nSamplesPerSec = U32(f + 4);
      format.nAvgBytesPerSec = U32(f + 8);
      format.nBlockAlign = static_cast<WORD>(U16(f + 12));
      format.wBitsPerSample = static_cast<WORD>(U16(f + 14));
      format.cbSize = 0;
      if (format.wFormatTag != WAVE_FORMAT_PCM) {
        return Refuse(
            format.wFormatTag == kFloatFormatTag || format.wFormatTag == kExtensibleFormatTag
                ? "only 8- and 16-bit PCM samples can be played, not " +
                      std::to_string(format.wBitsPerSample) + "-bit " +
                      (format.wFormatTag == kFloatFormatTag ? "floating-point ones"
                                                            : "ones in the extensible format")
                : "not a PCM file");
      }
      if (format.nChannels != 1 && format.nChannels != 2) {
        return Refuse("only mono and stereo files can be played");
      }
      if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) {
        return Refuse("only 8- and 16-bit samples can be played, not " +
                      std::to_string(format.wBitsPerSample) + "-bit ones");
      }
      // With at most 4 bytes a frame, this limit also keeps the byte rate computed below within 32
      // bits.
      if (format.nSamplesPerSec == 0 || format.nSamplesPerSec > 65535) {
        return Refuse("the sample rate is not between 1 and 65535");
      }
      // 16-bit stereo gives 2 * 16 / 8 = 4, so 44100 frames a second must state 176400 bytes. The
      // match also ensures that nBlockAlign is not 0 when the data size is divided by it.
      const std::uint32_t blockAlign = format.nChannels * format.wBitsPerSample / 8u;
      if (format.nBlockAlign != blockAlign ||
          format.nAvgBytesPerSec != format.nSamplesPerSec * blockAlign) {
        return Refuse("the fmt chunk's sizes do not agree with its format");
      }
      haveFormat = true;
    } else if (Tag(chunk, "data")) {
      if (!haveFormat) return Refuse("the data chunk comes before the fmt chunk");
      const std::uint64_t frame = layout.format.nBlockAlign;
      layout.dataOffset = body;
      // With 4-byte frames, 1003 bytes become 1000. An empty data chunk is accepted with dataBytes
      // 0.
      layout.dataBytes = size / frame * frame;
      layout.ok = true;
      return layout;
    }
    // A size of 5 advances 6 bytes past the body's start. Each turn moves on by at least the 8
    // header bytes, so the loop ends.
    at = body + size + (size & 1u);  // chunks are padded to an even size
  }
}

}  // namespace quenbrel
