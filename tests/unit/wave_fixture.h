// What the recorder's and the player's tests share: the simulated desktop and wave devices of
// one test, a component with buffers on both sides, and the steps a wave driver takes (deliver
// a recorded block, finish a played one) followed by the messages they cause.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "framework/message_loop.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_multimedia.h"

namespace quenbrel::testing {

using Bytes = std::vector<std::uint8_t>;

// The simulated devices, keeping the bytes of every block written successfully for playing.
class CapturingMultimedia : public platform::SimMultimedia {
 public:
  Bytes played;
  std::vector<DWORD> writtenLengths;
  MMRESULT WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) override {
    MMRESULT result = SimMultimedia::WaveOutWrite(wave, header, headerSize);
    if (result == MMSYSERR_NOERROR) {
      played.insert(played.end(), header->lpData, header->lpData + header->dwBufferLength);
      writtenLengths.push_back(header->dwBufferLength);
    }
    return result;
  }
};

struct WaveTest : ::testing::Test {
  platform::SimDesktop desktop;
  CapturingMultimedia devices;
  platform::ScopedBackends backends{{&desktop, &devices}};
  MessageLoop loop;
  TComponent form;
  TAudio* audio = nullptr;

  void SetUp() override {
    devices.SetWaveDevices(1, 1);
    devices.SetErrorText(MMSYSERR_ERROR, "unspecified error");
    devices.SetErrorText(MMSYSERR_NOMEM, "out of memory");
    audio = &CreateComponent<TAudio>(form);
  }

  std::uintptr_t InputHandle() const { return devices.OpenWaveHandle(true); }
  std::uintptr_t OutputHandle() const { return devices.OpenWaveHandle(false); }

  // The recorder's device records `bytes` into its next buffer; the messages are handled.
  bool Deliver(const Bytes& bytes) {
    bool delivered = devices.DeliverRecordedBlock(InputHandle(), bytes);
    loop.ProcessMessages();
    return delivered;
  }

  // The player's device finishes its blocks one at a time until it is closed (at most
  // `limit` blocks); the messages are handled after each. The number of blocks finished.
  int PlayOut(int limit = 1000) {
    loop.ProcessMessages();
    int finished = 0;
    while (finished < limit && OutputHandle() != 0 && devices.CompleteNextBlock(OutputHandle())) {
      ++finished;
      loop.ProcessMessages();
    }
    return finished;
  }

  std::size_t Count(platform::MmCall call) const { return devices.CallsOf(call).size(); }

  static Bytes Repeat(std::size_t n, std::uint8_t value) { return Bytes(n, value); }
  // Little-endian 16-bit samples.
  static Bytes Samples16(const std::vector<std::int16_t>& samples) {
    Bytes bytes;
    for (std::int16_t s : samples) {
      auto u = static_cast<std::uint16_t>(s);
      bytes.push_back(static_cast<std::uint8_t>(u & 0xFFu));
      bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
  }
};

// A temporary folder for the files of one test, removed with it.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
      auto candidate = std::filesystem::temp_directory_path() /
                       ("quenbrel-wave-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path = candidate;
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string File(const char* name) const { return (path / name).string(); }
};

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t U32At(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A PCM WAV file's bytes, field by field.
inline Bytes WavFile(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                     const Bytes& samples) {
  Bytes b;
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
  };
  auto u16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFFu));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFFu);
    u16(v >> 16);
  };
  const std::uint32_t align = channels * bits / 8u;
  tag("RIFF");
  u32(36 + static_cast<std::uint32_t>(samples.size()));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);         // PCM
  u16(channels);  // nChannels
  u32(rate);      // nSamplesPerSec
  u32(rate * align);
  u16(align);  // nBlockAlign
  u16(bits);   // wBitsPerSample
  tag("data");
  u32(static_cast<std::uint32_t>(samples.size()));
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

}  // namespace quenbrel::testing
