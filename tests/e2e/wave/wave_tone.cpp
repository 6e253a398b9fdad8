// The tone test's two halves: `generate` writes a PCM WAV file holding a sine tone, `check`
// reads a recording of it and tells whether its RIFF sizes are right and whether it holds the
// tone: its frequency (found from zero crossings) within 2 %, and one stretch of tone as long as
// the one played, without a gap (a lost block would show as one, or as a shorter stretch).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/wave_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFFu);
  PutU16(out, v >> 16);
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The tone has a quarter second of silence before and after it: a sink's monitor may miss a
// few milliseconds where a stream starts or ends, and that must not cut into the tone.
constexpr double kQuietSeconds = 0.25;

int Generate(const std::string& path, double frequency, double seconds, std::uint32_t rate) {
  const auto quiet = static_cast<std::uint32_t>(std::lround(kQuietSeconds * rate));
  const auto toneFrames = static_cast<std::uint32_t>(std::lround(seconds * rate));
  const std::uint32_t frames = quiet + toneFrames + quiet;
  std::vector<std::uint8_t> file;
  const std::uint32_t dataBytes = frames * 4;
  for (char c : std::string("RIFF")) file.push_back(static_cast<std::uint8_t>(c));
  PutU32(file, 36 + dataBytes);
  for (char c : std::string("WAVEfmt ")) file.push_back(static_cast<std::uint8_t>(c));
  PutU32(file, 16);
  PutU16(file, 1);  // PCM
  PutU16(file, 2);  // stereo
  PutU32(file, rate);
  PutU32(file, rate * 4);
  PutU16(file, 4);
  PutU16(file, 16);
  for (char c : std::string("data")) file.push_back(static_cast<std::uint8_t>(c));
  PutU32(file, dataBytes);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const std::uint32_t t = i - quiet;  // wraps before the tone, which the test below excludes
    const auto sample = i < quiet || t >= toneFrames
                            ? std::int16_t{0}
                            : static_cast<std::int16_t>(
                                  std::lround(16000.0 * std::sin(2 * kPi * frequency * t / rate)));
    PutU16(file, static_cast<std::uint16_t>(sample));
    PutU16(file, static_cast<std::uint16_t>(sample));
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}

int Fail(const char* what) {
  std::fprintf(stderr, "FAIL: %s\n", what);
  return 1;
}

int Check(const std::string& path, double frequency, double toneSeconds, double fileSeconds) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  if (file.size() < 44) return Fail("the file is shorter than its header");
  std::printf("file: %zu bytes, RIFF size %u, data size %u\n", file.size(), U32(file, 4),
              U32(file, 40));
  if (U32(file, 4) != file.size() - 8) return Fail("the RIFF size is not the file's size - 8");
  if (U32(file, 40) != file.size() - 44) return Fail("the data size is not the file's size - 44");
  const quenbrel::WaveFileLayout layout = quenbrel::ReadWaveHeader(file, file.size());
  if (!layout.ok) return Fail(layout.errorText.c_str());
  if (layout.format.wBitsPerSample != 16) return Fail("expected 16-bit samples");
  const unsigned channels = layout.format.nChannels;
  const double rate = layout.format.nSamplesPerSec;
  const double recorded = static_cast<double>(layout.dataBytes) / layout.format.nAvgBytesPerSec;
  std::printf("recorded: %.3f s (asked for %.3f s)\n", recorded, fileSeconds);
  if (std::fabs(recorded - fileSeconds) > 0.1 * fileSeconds) {
    return Fail("the recording's length is not the one asked for, within 10 %");
  }

  // The left channel as numbers.
  std::vector<double> left;
  for (std::size_t at = layout.dataOffset; at + 2 * channels <= file.size(); at += 2 * channels) {
    left.push_back(static_cast<std::int16_t>(file[at] | file[at + 1] << 8));
  }
  // The tone's stretch: 5 ms windows whose peak is above a quarter of the tone's amplitude.
  const auto window = static_cast<std::size_t>(rate / 200);
  std::vector<bool> loud;
  for (std::size_t start = 0; start + window <= left.size(); start += window) {
    double peak = 0;
    for (std::size_t i = start; i < start + window; ++i) peak = std::max(peak, std::fabs(left[i]));
    loud.push_back(peak > 4000);
  }
  const auto first = std::find(loud.begin(), loud.end(), true);
  if (first == loud.end()) return Fail("the recording holds no tone");
  const auto last = std::find(loud.rbegin(), loud.rend(), true).base();
  const auto gaps = std::count(first, last, false);
  const double stretch = static_cast<double>(last - first) * window / rate;
  std::printf("tone from %.3f s for %.3f s, %ld quiet windows inside it\n",
              static_cast<double>(first - loud.begin()) * window / rate, stretch,
              static_cast<long>(gaps));
  if (gaps > 0) return Fail("the tone has gaps: a block was lost or came late");
  if (std::fabs(stretch - toneSeconds) > 0.02) {
    return Fail("the tone's length differs from the one played");
  }

  // Zero crossings, upwards, inside the stretch less its edges.
  const std::size_t begin = static_cast<std::size_t>(first - loud.begin() + 2) * window;
  const std::size_t end = static_cast<std::size_t>(last - loud.begin() - 2) * window;
  std::size_t firstCrossing = 0, lastCrossing = 0, crossings = 0;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if (left[i - 1] < 0 && left[i] >= 0) {
      if (crossings == 0) firstCrossing = i;
      lastCrossing = i;
      ++crossings;
    }
  }
  if (crossings < 2) return Fail("too few zero crossings");
  const double found = (crossings - 1) * rate / static_cast<double>(lastCrossing - firstCrossing);
  std::printf("frequency: %.2f Hz (played %.2f Hz)\n", found, frequency);
  if (std::fabs(found - frequency) > 0.02 * frequency) return Fail("the frequency is off");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "generate") {
    return Generate(args[1], std::atof(args[2].c_str()), std::atof(args[3].c_str()),
                    static_cast<std::uint32_t>(std::atol(args[4].c_str())));
  }
  if (args.size() == 5 && args[0] == "check") {
    return Check(args[1], std::atof(args[2].c_str()), std::atof(args[3].c_str()),
                 std::atof(args[4].c_str()));
  }
  std::fprintf(stderr,
               "usage: wave_tone generate FILE FREQUENCY SECONDS RATE\n"
               "       wave_tone check FILE FREQUENCY TONE_SECONDS FILE_SECONDS\n");
  return 2;
}
