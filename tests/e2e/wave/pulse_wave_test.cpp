// The pulse backend's wave devices on a private server (run-with-server.sh starts it): the
// notifications each call causes, the header flags a driver keeps, and the refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/backends.h"
#include "platform/multimedia.h"
#include "platform/pulse/pulse_multimedia.h"
#include "pulse_test_support.h"

namespace quenbrel {
namespace {

using namespace std::chrono_literals;

const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x77});
// Shorter than one 10 s block of the reset test, so a block that merely played out there would
// come too late to pass.
constexpr auto kTimeout = 5s;

WAVEFORMATEX Pcm(WORD channels, WORD bits, DWORD rate) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  // Bytes per frame: Pcm(2, 16, 44100) gives 2 * 16 / 8 = 4, and so 176400 bytes a second; the
  // block lengths in the tests follow from these numbers.
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

// One block: a header over its own buffer.
struct Block {
  std::vector<char> data;
  WAVEHDR header{};
  explicit Block(std::size_t bytes, char fill = 0) : data(bytes, fill) {
    // The header points into this object's own buffer, and messages name the header by its
    // address, so a block must stay where it is while a device has it. A copy's header would still
    // point at the first block's data.
    header.lpData = data.data();
    header.dwBufferLength = static_cast<DWORD>(bytes);
  }
};

class PulseWaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("PULSE_SERVER");
    // The skip returns from SetUp and the test body does not run; both pointers stay null, and the
    // resets in TearDown then do nothing.
    if (server == nullptr) GTEST_SKIP() << "needs the private server of run-with-server.sh";
    multimedia_ = platform::CreatePulseMultimedia({.server = server});
    backends_ = std::make_unique<platform::ScopedBackends>(
        platform::Backends{&windowing_, multimedia_.get()});
  }
  void TearDown() override {
    multimedia_.reset();  // its threads end before the backends are put back
    backends_.reset();
  }

  // Waits for the message for this handle (and header, if given), in posting order after the
  // ones already taken.
  bool Posted(UINT message, const void* handle, const WAVEHDR* header = nullptr) {
    // Looks through the whole record, so a message already seen matches again at once. A second
    // post for the same handle and header cannot be told from the first this way; a test that
    // counts posts has to go through Messages().
    return windowing_.WaitFor(
        [&](const platform::Message& m) {
          return m.window == kWindow && m.message == message &&
                 m.wParam == reinterpret_cast<WPARAM>(handle) &&
                 (header == nullptr || m.lParam == reinterpret_cast<LPARAM>(header));
        },
        kTimeout);
  }

  test::RecordingWindowing windowing_;
  std::unique_ptr<platform::Multimedia> multimedia_;
  std::unique_ptr<platform::ScopedBackends> backends_;
};

TEST_F(PulseWaveTest, PlayedBlocksComeBackDoneInTheirOrderAndTheCloseWaitsForTheQueue) {
  const WAVEFORMATEX format = Pcm(2, 16, 44100);
  HWAVEOUT wave = nullptr;
  ASSERT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(kWindow), 0,
                        CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  EXPECT_TRUE(Posted(MM_WOM_OPEN, wave));
  Block first(17640), second(17640);  // a tenth of a second each
  // Refused because the header is not prepared yet. The exact flag check in the loop below also
  // shows that this attempt left no flag behind.
  EXPECT_EQ(waveOutWrite(wave, &first.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  for (Block* block : {&first, &second}) {
    ASSERT_EQ(waveOutPrepareHeader(wave, &block->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(block->header.dwFlags, WHDR_PREPARED);
    ASSERT_EQ(waveOutWrite(wave, &block->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // Must run while the 0.2 s of sound is still queued. The refusal leaves the device open, and the
  // blocks go on to finish.
  EXPECT_EQ(waveOutClose(wave), WAVERR_STILLPLAYING);
  // Waiting for the second block is enough: whatever was posted before it is in the record by
  // then.
  ASSERT_TRUE(Posted(MM_WOM_DONE, wave, &second.header));
  const std::vector<platform::Message> posted = windowing_.Messages();
  std::vector<LPARAM> done;
  for (const platform::Message& m : posted) {
    if (m.message == MM_WOM_DONE) done.push_back(m.lParam);
  }
  // Comparing the whole list catches a swapped order, a missing message and a doubled one.
  EXPECT_EQ(done, (std::vector<LPARAM>{reinterpret_cast<LPARAM>(&first.header),
                                       reinterpret_cast<LPARAM>(&second.header)}));
  for (Block* block : {&first, &second}) {
    // Exact equality, so WHDR_INQUEUE must be gone by the time the message has arrived.
    EXPECT_EQ(block->header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(wave, &block->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveOutClose(wave), MMSYSERR_NOERROR);
  EXPECT_TRUE(Posted(MM_WOM_CLOSE, wave));
  // The header itself is still valid memory; it is the closed handle that is refused.
  EXPECT_EQ(waveOutWrite(wave, &first.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

TEST_F(PulseWaveTest, ResetGivesBackQueuedBlocksAtOnce) {
  const WAVEFORMATEX format = Pcm(1, 8, 8000);
  HWAVEOUT wave = nullptr;
  ASSERT_EQ(
      waveOutOpen(&wave, 0, &format, reinterpret_cast<DWORD_PTR>(kWindow), 0, CALLBACK_WINDOW),
      MMSYSERR_NOERROR);
  // Held by pointer so that the headers keep their addresses while the vector grows.
  std::vector<std::unique_ptr<Block>> blocks;
  for (int i = 0; i < 3; ++i) {
    // Unsigned 8-bit samples rest at 128, so this is silence; 80000 bytes at 8000 a second make
    // the 10 s.
    blocks.push_back(std::make_unique<Block>(80000, static_cast<char>(128)));  // 10 s each
    ASSERT_EQ(waveOutPrepareHeader(wave, &blocks.back()->header, sizeof(WAVEHDR)),
              MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(wave, &blocks.back()->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // The last block has 20 s of sound ahead of it, so it is surely still queued; the refusal must
  // leave it in the queue for the reset to return.
  EXPECT_EQ(waveOutUnprepareHeader(wave, &blocks[2]->header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(wave), MMSYSERR_NOERROR);
  for (const auto& block : blocks) {
    EXPECT_TRUE(Posted(MM_WOM_DONE, wave, &block->header));
    // The mask leaves WHDR_PREPARED out and asks for two things: done is set, and in-queue is
    // cleared.
    EXPECT_EQ(block->header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(wave, &block->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // Succeeds at the first try because the reset emptied the queue.
  EXPECT_EQ(waveOutClose(wave), MMSYSERR_NOERROR);
  EXPECT_TRUE(Posted(MM_WOM_CLOSE, wave));
}

TEST_F(PulseWaveTest, RecordedBlocksComeBackFullAndAResetReturnsWhatWasRecordedSoFar) {
  ASSERT_GE(waveInGetNumDevs(), 1u);  // the null sink's monitor
  const WAVEFORMATEX format = Pcm(2, 16, 44100);
  HWAVEIN wave = nullptr;
  ASSERT_EQ(waveInOpen(&wave, 0, &format, reinterpret_cast<DWORD_PTR>(kWindow), 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  EXPECT_TRUE(Posted(MM_WIM_OPEN, wave));
  // At 176400 bytes a second the first two fill in 0.05 s each, while the third would need over 22
  // s and so is still being filled at the reset. The 'x' fill lets recorded zeros be told from an
  // untouched buffer.
  Block first(8820, 'x'), second(8820, 'x'), third(4000000, 'x');
  for (Block* block : {&first, &second, &third}) {
    ASSERT_EQ(waveInPrepareHeader(wave, &block->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(wave, &block->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveInStart(wave), MMSYSERR_NOERROR);
  for (Block* block : {&first, &second}) {
    ASSERT_TRUE(Posted(MM_WIM_DATA, wave, &block->header));
    // A block that comes back in the normal course is full; only the reset below may return a
    // part.
    EXPECT_EQ(block->header.dwBytesRecorded, block->header.dwBufferLength);
    EXPECT_EQ(block->header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(block->data[0], 0);  // the monitor of a silent sink: zeros
  }
  ASSERT_EQ(waveInReset(wave), MMSYSERR_NOERROR);
  ASSERT_TRUE(Posted(MM_WIM_DATA, wave, &third.header));
  EXPECT_LT(third.header.dwBytesRecorded, third.header.dwBufferLength);
  // Whole frames only: two channels of two bytes are 4 bytes.
  EXPECT_EQ(third.header.dwBytesRecorded % 4, 0u);
  for (Block* block : {&first, &second, &third}) {
    EXPECT_EQ(waveInUnprepareHeader(wave, &block->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(waveInClose(wave), MMSYSERR_NOERROR);
  EXPECT_TRUE(Posted(MM_WIM_CLOSE, wave));
}

// The server drops the streams (as when it goes away, or their device does): each side gives its
// queued blocks back and refuses every later one as a device error, so a caller's ring ends instead
// of spinning; the device still resets and closes.
TEST_F(PulseWaveTest, AStreamTheServerDropsGivesItsBlocksBackAndRefusesMore) {
  const WAVEFORMATEX format = Pcm(1, 16, 8000);
  HWAVEIN in = nullptr;
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveInOpen(&in, 0, &format, reinterpret_cast<DWORD_PTR>(kWindow), 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutOpen(&out, 0, &format, reinterpret_cast<DWORD_PTR>(kWindow), 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  Block recorded(1600000), played(1600000);  // 100 s each: neither ends by itself
  ASSERT_EQ(waveInPrepareHeader(in, &recorded.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(in, &recorded.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(out, &played.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &played.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  std::this_thread::sleep_for(300ms);  // the streams get going

  // The only sink goes, and with it its monitor: the server kills both streams.
  ASSERT_EQ(std::system("pactl unload-module module-null-sink"), 0);
  // Each block holds 100 s, so within the 5 s wait it can only come back because its stream was
  // dropped.
  ASSERT_TRUE(Posted(MM_WIM_DATA, in, &recorded.header));
  ASSERT_TRUE(Posted(MM_WOM_DONE, out, &played.header));
  EXPECT_EQ(recorded.header.dwBytesRecorded % 2, 0u);  // what it held, in whole frames
  // Both headers are still prepared, so the refusal is about the device and not about the header.
  EXPECT_EQ(waveInAddBuffer(in, &recorded.header, sizeof(WAVEHDR)), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveOutWrite(out, &played.header, sizeof(WAVEHDR)), MMSYSERR_NODRIVER);
  // The refused call neither queued the block nor cleared its done flag, so it can be unprepared
  // below.
  EXPECT_EQ(recorded.header.dwFlags, WHDR_PREPARED | WHDR_DONE);  // still the caller's

  EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInUnprepareHeader(in, &recorded.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutUnprepareHeader(out, &played.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // Closed without a reset, unlike the recording side: the drop already emptied the queue, so
  // WAVERR_STILLPLAYING must not come.
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  EXPECT_TRUE(Posted(MM_WIM_CLOSE, in));
  EXPECT_TRUE(Posted(MM_WOM_CLOSE, out));
  // Gives the server a default sink again, so that a test run after this one on the same server
  // finds its devices.
  EXPECT_EQ(std::system("pactl load-module module-null-sink sink_name=quenbrel_null >/dev/null &&"
                        " pactl set-default-sink quenbrel_null"),
            0);
}

TEST_F(PulseWaveTest, FormatsDevicesAndHandlesThatDoNotExistAreRefused) {
  const WAVEFORMATEX good = Pcm(1, 16, 22050);
  // Its block align of 6 fits three channels, so the channel count is the only thing to refuse.
  WAVEFORMATEX threeChannels = Pcm(3, 16, 22050);
  WAVEFORMATEX wrongAlign = good;
  // One 16-bit channel needs 2, so 4 contradicts the other fields, which stay correct.
  wrongAlign.nBlockAlign = 4;
  HWAVEOUT out = nullptr;
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &threeChannels, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &wrongAlign, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  // Devices are numbered from 0, so the count itself is the first number that does not exist.
  EXPECT_EQ(waveOutOpen(&out, waveOutGetNumDevs(), &good, 0, 0, CALLBACK_NULL),
            MMSYSERR_BADDEVICEID);
  HWAVEIN in = nullptr;
  EXPECT_EQ(waveInOpen(&in, waveInGetNumDevs(), &good, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInStart(reinterpret_cast<HWAVEIN>(std::uintptr_t{0x1234})), MMSYSERR_INVALHANDLE);
  char text[256];
  EXPECT_EQ(waveOutGetErrorTextA(WAVERR_BADFORMAT, text, sizeof text), MMSYSERR_NOERROR);
  EXPECT_STREQ(text, "the sound format is not supported");
  // The buffer still holds the text from the call above, so the empty string below shows that a
  // failed lookup clears it.
  EXPECT_EQ(waveInGetErrorTextA(12345, text, sizeof text), MMSYSERR_BADERRNUM);
  EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace quenbrel
