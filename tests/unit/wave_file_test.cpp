// The WAV header: the one a recording starts with, and the reader that checks a file's.
#include "audio/wave_file.h"

#include <gtest/gtest.h>

#include "audio/wave_format.h"
#include "wave_fixture.h"

namespace quenbrel::testing {
namespace {

TEST(WaveFile, TheRecordingHeaderReadsBackAsAnEmptyFileOfItsFormat) {
  WAVEFORMATEX format{};
  FillWaveFormat(format, TChannels::Stereo, TBPS::_16, 44100);
  const auto header = MakeWaveHeader(format);
  Bytes bytes(header.begin(), header.end());
  // The tag's offset is 12 bytes of RIFF, size and WAVE, plus 8 of fmt chunk header, plus 16 of
  // format: 36.
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  // Once the sizes are in, the reader takes it.
  bytes.insert(bytes.end(), 8, 0);
  // The RIFF size leaves out its own first 8 bytes: 44 of header + 8 of samples - 8 = 44. Writing
  // the low byte is enough while the field's other bytes are zero.
  bytes[4] = 44;
  bytes[40] = 8;
  WaveFileLayout layout = ReadWaveHeader(bytes, bytes.size());
  ASSERT_TRUE(layout.ok) << layout.errorText;
  EXPECT_EQ(layout.format.nChannels, 2);
  EXPECT_EQ(layout.format.wBitsPerSample, 16);
  EXPECT_EQ(layout.format.nSamplesPerSec, 44100u);
  EXPECT_EQ(layout.dataOffset, 44u);
  EXPECT_EQ(layout.dataBytes, 8u);
}

TEST(WaveFile, OtherChunksArePassedOverWithTheirPaddingAndAPartialFrameIsLeftOut) {
  Bytes file = WavFile(2, 16, 8000, Bytes(10, 7));  // two frames and half of one
  // A 3-byte LIST chunk (padded to 4) before the data chunk.
  const Bytes list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // Offset 36 is where the data chunk started, so its samples move from 44 to 44 + 12 = 56. A
  // reader that stepped by the stated length of 3 without the padding would land on the zero byte
  // and miss the data tag.
  file.insert(file.begin() + 36, list.begin(), list.end());
  // The RIFF size must cover the new chunk: 46 + 12 = 58, which still fits in the low byte.
  file[4] = static_cast<std::uint8_t>(file[4] + list.size());
  WaveFileLayout layout = ReadWaveHeader(file, file.size());
  ASSERT_TRUE(layout.ok) << layout.errorText;
  EXPECT_EQ(layout.dataOffset, 56u);
  EXPECT_EQ(layout.dataBytes, 8u);
}

TEST(WaveFile, HeadersThatAreNoPcmWaveOrLieAboutTheirSizesAreRefused) {
  const Bytes good = WavFile(1, 8, 8000, Bytes(4, 1));
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    const char* error;
  };
  // Each case spoils a valid 48-byte file whose RIFF size is 40, so 41 already points one byte
  // past its end. Some cases break two rules at once: three channels also contradict the block
  // align of 1. The expected text therefore fixes which check comes first as well.
  const Case cases[] = {
      {"not RIFF", 0, 'X', "not a RIFF WAVE file"},
      {"not WAVE", 8, 'X', "not a RIFF WAVE file"},
      {"RIFF size beyond the file", 4, 41, "the RIFF size is larger than the file"},
      {"fmt chunk beyond the RIFF chunk", 16, 200, "a chunk is larger than the RIFF chunk"},
      {"short fmt chunk", 16, 14, "the fmt chunk is too short"},
      {"RIFF size 0, as a killed recorder leaves it", 4, 0,
       "the file was not completed (its RIFF size is 0): a recording that was cut off"},
      {"format tag 2", 20, 2, "not a PCM file"},
      {"format tag 3", 20, 3,
       "only 8- and 16-bit PCM samples can be played, not 8-bit floating-point ones"},
      {"three channels", 22, 3, "only mono and stereo files can be played"},
      {"24 bits", 34, 24, "only 8- and 16-bit samples can be played, not 24-bit ones"},
      {"rate 0", 25, 0, "the sample rate is not between 1 and 65535"},
      {"rate 70000", 26, 1, "the sample rate is not between 1 and 65535"},
      {"block align", 32, 2, "the fmt chunk's sizes do not agree with its format"},
      {"average bytes", 28, 1, "the fmt chunk's sizes do not agree with its format"},
      {"data beyond the file", 40, 5, "a chunk is larger than the RIFF chunk"},
      {"no data chunk", 36, 'x', "no data chunk"},
      {"no fmt chunk", 12, 'x', "the data chunk comes before the fmt chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = good;
    file[c.at] = c.value;
    // 8000 is 0x1F40, stored as 0x40 at 24 and 0x1F at 25, so a rate of zero needs both bytes
    // cleared.
    if (std::string(c.name) == "rate 0") file[24] = 0;
    WaveFileLayout layout = ReadWaveHeader(file, file.size());
    EXPECT_FALSE(layout.ok);
    EXPECT_EQ(layout.errorText, c.error);
  }
  Bytes extensible = good;  // the usual form of 24-bit files
  // The tag 0xFFFE is stored low byte first. The block align stays 1, which does not fit 24 bits,
  // so this also expects the format to be refused before the sizes are compared.
  extensible[20] = 0xFE;
  extensible[21] = 0xFF;
  extensible[34] = 24;
  EXPECT_EQ(ReadWaveHeader(extensible, extensible.size()).errorText,
            "only 8- and 16-bit PCM samples can be played, not 24-bit ones in the extensible "
            "format");
  // Thirty bytes end inside the fmt chunk's body, which runs from 20 to 36.
  Bytes truncated(good.begin(), good.begin() + 30);
  EXPECT_FALSE(ReadWaveHeader(truncated, truncated.size()).ok);
  EXPECT_FALSE(ReadWaveHeader({}, 0).ok);
}

TEST(WaveFile, AHeaderLongerThanTheBytesGivenIsRefusedWithoutReadingPastThem) {
  const Bytes file = WavFile(1, 8, 8000, Bytes(4, 1));
  // The reader is told of a larger file but given only the first 36 bytes.
  Bytes head(file.begin(), file.begin() + 36);
  // A RIFF size of 255 still fits the claimed 1000 bytes, so the size alone is no reason to
  // refuse. The next chunk header would start at 36, just where the given bytes end.
  head[4] = 0xFF;
  WaveFileLayout layout = ReadWaveHeader(head, 1000);
  EXPECT_FALSE(layout.ok);
  EXPECT_NE(layout.errorText.find("header is longer than"), std::string::npos);
}

}  // namespace
}  // namespace quenbrel::testing
