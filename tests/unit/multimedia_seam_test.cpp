#include "platform/multimedia.h"

#include <gtest/gtest.h>

#include "platform/backends.h"

namespace quenbrel::platform {
namespace {

// The calls reach the seam, not the system's own functions (on Windows, winmm would answer with
// its devices): without an installed backend there is none.
TEST(MultimediaSeam, WithoutABackendThereIsNoDeviceAndEveryCallFails) {
  ScopedBackends none{{nullptr, nullptr}};
  EXPECT_EQ(mixerGetNumDevs(), 0u);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  HMIXER mixer = nullptr;
  EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NODRIVER);
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  EXPECT_EQ(mixerGetLineInfoA(nullptr, &line, 0), MMSYSERR_NODRIVER);
  EXPECT_EQ(mixerClose(nullptr), MMSYSERR_NODRIVER);
  const WAVEFORMATEX format{};
  HWAVEOUT wave = nullptr;
  EXPECT_EQ(waveOutOpen(&wave, 0, &format, 0, 0, 0), MMSYSERR_NODRIVER);
  char text[16] = "unchanged";
  EXPECT_EQ(waveOutGetErrorTextA(MMSYSERR_ERROR, text, sizeof text), MMSYSERR_NODRIVER);
  EXPECT_STREQ(text, "unchanged");
}

}  // namespace
}  // namespace quenbrel::platform
