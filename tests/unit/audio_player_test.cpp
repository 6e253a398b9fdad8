// The player: its start from a stream or a WAV file, the playback completion and the feeding of
// the next blocks with LoopCount, the natural end, Stop and its wait, the close with the format
// put back, and the failures on the way.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "framework/stream.h"
#include "wave_fixture.h"

namespace quenbrel::testing {
namespace {

using platform::MmCall;
using platform::MmFailure;

struct PlayerTest : WaveTest {
  std::vector<TPersistent*> played;  // OnPlayed's senders
  int buffersPlayed = 0;

  void SetUp() override {
    WaveTest::SetUp();
    audio->OnPlayed = [this](TPersistent* sender) { played.push_back(sender); };
    audio->OnBufferPlayed = [this](TPersistent*) { ++buffersPlayed; };
    audio->Recorder().SetNoSamples(16);  // 16-byte blocks in the 8-bit mono format
  }

  TPlayer& Player() { return audio->Player(); }

  static Bytes Ramp(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    return bytes;
  }

  void StartPlaying(const Bytes& bytes, std::uint16_t loops = 0) {
    ASSERT_TRUE(Player().Start(std::make_unique<TMemoryStream>(bytes), loops)) << audio->ErrorText;
  }
};

TEST_F(PlayerTest, StartQueuesThreeBlocksAndTheRestFollowsOneCompletionAtATime) {
  StartPlaying(Ramp(100));
  auto open = devices.CallsOf(MmCall::kWaveOutOpen);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].deviceId, WAVE_MAPPER);
  EXPECT_EQ(open[0].callback, reinterpret_cast<DWORD_PTR>(audio->NotifyWindow));
  EXPECT_EQ(open[0].flags, CALLBACK_WINDOW);
  EXPECT_EQ(devices.QueuedHeaders(OutputHandle()).size(), 3u);
  EXPECT_EQ(Player().QueuedCount, 3);
  EXPECT_EQ(Player().SubmitIndex, 3);
  EXPECT_EQ(Player().DoneIndex, 0);

  EXPECT_EQ(PlayOut(), 7);  // 100 bytes: six blocks of 16 and one of 4
  EXPECT_EQ(devices.played, Ramp(100));
  EXPECT_EQ(devices.writtenLengths.back(), 4u);
  EXPECT_EQ(buffersPlayed, 7);
  // The natural end closed the device and said so once, with the player as sender.
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], &Player());
  EXPECT_FALSE(Player().DeviceActive);
  EXPECT_FALSE(Player().DeviceOpen);
  EXPECT_EQ(Player().PlayStream, nullptr);
  EXPECT_EQ(OutputHandle(), 0u);
  EXPECT_EQ(Count(MmCall::kWaveOutUnprepareHeader), 4u);
}

TEST_F(PlayerTest, LoopCountTwoPlaysTheStreamThreeTimesEachFromItsBeginning) {
  StartPlaying(Ramp(40), 2);
  PlayOut();
  Bytes expected;
  for (int i = 0; i < 3; ++i) {
    Bytes once = Ramp(40);
    expected.insert(expected.end(), once.begin(), once.end());
  }
  EXPECT_EQ(devices.played, expected);
  EXPECT_EQ(Player().LoopCount, 0);
  EXPECT_EQ(played.size(), 1u);
}

TEST_F(PlayerTest, AnEmptyStreamClosesTheDeviceAtOnce) {
  StartPlaying({});
  PlayOut();
  EXPECT_TRUE(devices.played.empty());
  EXPECT_EQ(played.size(), 1u);
  EXPECT_FALSE(Player().DeviceActive);
}

TEST_F(PlayerTest, StopWithThreeBlocksQueuedClosesOnceAndReturnsAfterTheCloseNotification) {
  StartPlaying(Ramp(1000));
  loop.ProcessMessages();
  ASSERT_TRUE(Player().DeviceOpen);
  ASSERT_EQ(devices.QueuedHeaders(OutputHandle()).size(), 3u);
  Player().Stop();
  EXPECT_EQ(Player().PlayStream, nullptr);
  EXPECT_EQ(Count(MmCall::kWaveOutReset), 1u);
  EXPECT_EQ(Count(MmCall::kWaveOutClose), 1u);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], &Player());
  EXPECT_FALSE(Player().DeviceOpen);
  EXPECT_FALSE(Player().DeviceActive);
  EXPECT_EQ(devices.played.size(), 48u);  // nothing was written after the stop
  EXPECT_EQ(audio->ErrorText, "");        // the discarded stream clears it
}

TEST_F(PlayerTest, StopRightAfterTheStartWaitsForTheOpenNotificationToo) {
  StartPlaying(Ramp(1000));
  Player().Stop();
  EXPECT_EQ(played.size(), 1u);
  EXPECT_FALSE(Player().DeviceOpen);
  EXPECT_FALSE(Player().DeviceActive);
}

TEST_F(PlayerTest, AStartWhoseBlocksAreAllRefusedFailsWithTheReasonAndClosesTheDevice) {
  TempFolder folder;
  const std::string path = folder.File("a.wav");
  WriteFile(path, WavFile(2, 16, 8000, Samples16({1, 2, 3, 4})));
  MmFailure failure = MmFailure::Call(MmCall::kWaveOutWrite);
  failure.result = MMSYSERR_NOMEM;
  devices.InjectFailure(failure);
  EXPECT_FALSE(Player().StartFile(path, 0));
  EXPECT_EQ(audio->ErrorText, "Error writing to the output device: out of memory");
  EXPECT_FALSE(Player().DeviceActive);
  EXPECT_EQ(Player().PlayStream, nullptr);
  EXPECT_EQ(Player().Channels(), TChannels::Mono);  // the file's format went back
  loop.ProcessMessages();
  EXPECT_EQ(OutputHandle(), 0u);
  EXPECT_FALSE(Player().DeviceOpen);
  EXPECT_TRUE(played.empty());  // nothing was played: no end of playing to report
  EXPECT_EQ(audio->ErrorText, "Error writing to the output device: out of memory");
}

// Once nothing is queued and the device refuses the next block, no completion comes to ask for
// another: the play ends there, as at the natural end, and says that blocks were left out.
TEST_F(PlayerTest, AStreamThatCanNoLongerBeFedClosesTheDeviceAndEndsThePlayOnce) {
  const struct {
    const char* name;
    bool deviceFails;  // the device fails (a lost server), else only its writes do
  } cases[] = {{"every write after the first refused", false}, {"the device fails", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    played.clear();
    devices.ClearFailures();
    if (!c.deviceFails) {
      MmFailure failure = MmFailure::Call(MmCall::kWaveOutWrite);
      failure.skip = 1;
      devices.InjectFailure(failure);
    }
    StartPlaying(Ramp(1000));
    loop.ProcessMessages();
    if (c.deviceFails) {
      ASSERT_TRUE(devices.FailWaveDevice(OutputHandle()));
      loop.ProcessMessages();
    } else {
      PlayOut();
    }
    EXPECT_FALSE(Player().DeviceActive);
    EXPECT_FALSE(Player().DeviceOpen);
    EXPECT_EQ(OutputHandle(), 0u);
    EXPECT_EQ(played.size(), 1u);
    EXPECT_GT(Player().DroppedBlocks(), 0);
    Player().Stop();
    EXPECT_EQ(audio->ErrorText, "Player already closed");
  }
  StartPlaying(Ramp(40));
  PlayOut();
  EXPECT_EQ(Player().DroppedBlocks(), 0);  // a whole play
}

TEST_F(PlayerTest, AFailedPrepareDropsTheBlockWithATextThatBeginsWithABlank) {
  StartPlaying(Ramp(100));
  loop.ProcessMessages();
  MmFailure failure = MmFailure::Call(MmCall::kWaveOutPrepareHeader);
  failure.times = 1;
  devices.InjectFailure(failure);
  PlayOut();
  EXPECT_EQ(audio->ErrorText, " unspecified error");
  // The fourth block (bytes 49 to 64) was read and dropped; playing went on after it.
  Bytes expected = Ramp(100);
  expected.erase(expected.begin() + 48, expected.begin() + 64);
  EXPECT_EQ(devices.played, expected);
  EXPECT_EQ(played.size(), 1u);
}

TEST_F(PlayerTest, StopAfterAFailedCloseReturnsAndALaterStopClosesTheDevice) {
  StartPlaying(Ramp(1000));
  loop.ProcessMessages();
  MmFailure failure = MmFailure::Call(MmCall::kWaveOutClose);
  failure.times = 1;
  devices.InjectFailure(failure);
  Player().Stop();
  EXPECT_EQ(audio->ErrorText, "Error closing output device:  unspecified error");
  EXPECT_TRUE(Player().DeviceActive);
  EXPECT_TRUE(played.empty());
  Player().Stop();
  EXPECT_FALSE(Player().DeviceActive);
  EXPECT_FALSE(Player().DeviceOpen);
  EXPECT_EQ(played.size(), 1u);
}

TEST_F(PlayerTest, AFailedUnprepareLeavesTheDeviceOpenWithItsText) {
  StartPlaying(Ramp(10));
  MmFailure failure = MmFailure::Call(MmCall::kWaveOutUnprepareHeader);
  failure.skip = 1;
  failure.times = 1;
  devices.InjectFailure(failure);
  PlayOut();
  EXPECT_EQ(audio->ErrorText, "Error unpreparing header for playing:  unspecified error");
  EXPECT_TRUE(Player().DeviceActive);
  EXPECT_EQ(Count(MmCall::kWaveOutUnprepareHeader), 2u);  // the first failure ends the close
  Player().Stop();
  EXPECT_FALSE(Player().DeviceActive);
}

TEST_F(PlayerTest, TheWaitLeavesOtherWindowsMessagesQueuedInOrderAndKeepsTheQuit) {
  int otherCalls = 0;
  HWND other = AllocateHWnd([&](UINT, WPARAM, LPARAM) {
    ++otherCalls;
    return LRESULT{0};
  });
  StartPlaying(Ramp(1000));
  loop.ProcessMessages();
  PostMessageA(other, WM_USER, 1, 0);
  PostMessageA(nullptr, WM_QUIT, 0, 0);
  PostMessageA(other, WM_USER, 2, 0);
  Player().Stop();
  EXPECT_EQ(otherCalls, 0);
  EXPECT_FALSE(Player().DeviceActive);  // the close came before the quit was reached
  platform::Message message;
  ASSERT_TRUE(desktop.Peek(message));
  EXPECT_EQ(message.window, other);
  EXPECT_EQ(message.wParam, 1u);
  ASSERT_TRUE(desktop.Peek(message));
  EXPECT_EQ(message.message, WM_QUIT);
  DeallocateHWnd(other);
}

TEST_F(PlayerTest, ALateCloseOfTheDeviceBeforeDoesNotCloseTheNextOne) {
  StartPlaying(Ramp(10));
  PlayOut();
  const HWAVEOUT earlier = Player().DeviceHandle;
  StartPlaying(Ramp(100));
  loop.ProcessMessages();
  ASSERT_NE(Player().DeviceHandle, earlier);
  PostMessageA(audio->NotifyWindow, MM_WOM_CLOSE, reinterpret_cast<WPARAM>(earlier), 0);
  loop.ProcessMessages();
  EXPECT_TRUE(Player().DeviceOpen);
  PlayOut();
  EXPECT_EQ(devices.played.size(), 110u);
  EXPECT_EQ(played.size(), 2u);
  EXPECT_FALSE(Player().DeviceOpen);
}

TEST_F(PlayerTest, IdleStopAndIdleCloseSayThePlayerIsClosed) {
  Player().Stop();
  EXPECT_EQ(audio->ErrorText, "Player already closed");
  audio->ErrorText.clear();
  Player().CloseDevice();
  EXPECT_EQ(audio->ErrorText, "Player already closed");
  EXPECT_EQ(Count(MmCall::kWaveOutReset), 0u);
}

TEST_F(PlayerTest, AWavFileIsPlayedFromItsFirstSampleInItsFormatWhichIsPutBackAfterwards) {
  TempFolder folder;
  const std::string path = folder.File("tone.wav");
  const Bytes samples = Samples16({1, -2, 3, -4, 5, -6, 7, -8, 9, -10});
  WriteFile(path, WavFile(2, 16, 8000, samples));
  audio->Recorder().SetNoSamples(2);  // 8-byte blocks of 16-bit stereo
  ASSERT_TRUE(Player().StartFile(path, 1)) << audio->ErrorText;
  EXPECT_EQ(Player().Channels(), TChannels::Stereo);
  EXPECT_EQ(Player().BitsPerSample(), TBPS::_16);
  EXPECT_EQ(Player().SampleRate(), 8000);
  EXPECT_EQ(Player().BufferLength, 8);
  EXPECT_TRUE(Player().RestoreFormat);
  auto open = devices.CallsOf(MmCall::kWaveOutOpen);
  ASSERT_EQ(open.size(), 1u);
  PlayOut();
  Bytes twice = samples;
  twice.insert(twice.end(), samples.begin(), samples.end());
  EXPECT_EQ(devices.played, twice);  // no header bytes, the rewind at the first sample
  EXPECT_EQ(played.size(), 1u);
  // The saved format came back through the setters, and with it the buffers (both sides, as
  // SeparateCtrls is false).
  EXPECT_FALSE(Player().RestoreFormat);
  EXPECT_EQ(Player().Channels(), TChannels::Mono);
  EXPECT_EQ(Player().BitsPerSample(), TBPS::_8);
  EXPECT_EQ(Player().SampleRate(), 11025);
  EXPECT_EQ(Player().BufferLength, 2);
  EXPECT_EQ(audio->Recorder().BitsPerSample(), TBPS::_8);
  EXPECT_EQ(Player().WaveFormat->nChannels, 1);
}

TEST_F(PlayerTest, AFileThatIsNoPcmWaveFileOrWhoseHeaderLiesIsRefusedAndNothingPlays) {
  TempFolder folder;
  Bytes lyingData = WavFile(1, 8, 8000, Ramp(10));
  lyingData[40] = 200;  // the data chunk claims more bytes than the file has
  Bytes lyingRiff = WavFile(1, 8, 8000, Ramp(10));
  lyingRiff[4] = 0xF0;
  Bytes adpcm = WavFile(1, 8, 8000, Ramp(10));
  adpcm[20] = 2;
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a RIFF WAVE file"},
      {"data size", lyingData, "a chunk is larger than the RIFF chunk"},
      {"RIFF size", lyingRiff, "the RIFF size is larger than the file"},
      {"not PCM", adpcm, "not a PCM file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(c.name);
    WriteFile(path, c.file);
    EXPECT_FALSE(Player().StartFile(path, 0));
    EXPECT_EQ(audio->ErrorText, "Cannot play " + path + ": " + c.reason);
  }
  EXPECT_FALSE(Player().StartFile(folder.File("missing.wav"), 0));
  EXPECT_EQ(audio->ErrorText.rfind("Error opening the file to play: ", 0), 0u);
  EXPECT_EQ(Count(MmCall::kWaveOutOpen), 0u);
  EXPECT_FALSE(Player().RestoreFormat);
  EXPECT_EQ(Player().Channels(), TChannels::Mono);
}

#ifndef _WIN32
// A FIFO at the name would block the open until a writer came, deaf to every signal: it is
// refused at once, saying what it is.
TEST_F(PlayerTest, AFileThatIsNoRegularFileIsRefusedAtOnce) {
  TempFolder folder;
  const std::string path = folder.File("fifo.wav");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(Player().StartFile(path, 0));
  EXPECT_EQ(audio->ErrorText,
            "Error opening the file to play: " + path + " is a FIFO, not a regular file");
  EXPECT_EQ(Count(MmCall::kWaveOutOpen), 0u);
}
#endif

TEST_F(PlayerTest, AStartThatCannotOpenTheDevicePutsTheFilesFormatBack) {
  TempFolder folder;
  const std::string path = folder.File("a.wav");
  WriteFile(path, WavFile(2, 16, 8000, Samples16({1, 2})));
  MmFailure failure = MmFailure::Call(MmCall::kWaveOutOpen);
  devices.InjectFailure(failure);
  EXPECT_FALSE(Player().StartFile(path, 0));
  EXPECT_EQ(audio->ErrorText, "Error opening output device: unspecified error");
  EXPECT_EQ(Player().Channels(), TChannels::Mono);
  EXPECT_EQ(Player().SampleRate(), 11025);
  EXPECT_FALSE(Player().RestoreFormat);
}

TEST_F(PlayerTest, TheFormatStaysWhilePlaying) {
  StartPlaying(Ramp(100));
  Player().SetChannels(TChannels::Stereo);
  EXPECT_EQ(audio->ErrorText, "Format not changed while the device is open");
  EXPECT_EQ(Player().Channels(), TChannels::Mono);
  EXPECT_EQ(audio->Recorder().Channels(), TChannels::Stereo);
  PlayOut();
  Player().SetChannels(TChannels::Stereo);
  EXPECT_EQ(Player().Channels(), TChannels::Stereo);
}

TEST_F(PlayerTest, EventHandlersMayFreeTheComponent) {
  const struct {
    const char* name;
    bool onBufferPlayed;
  } cases[] = {{"OnBufferPlayed", true}, {"OnPlayed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    audio = &CreateComponent<TAudio>(form);
    audio->Recorder().SetNoSamples(16);
    bool freed = false;
    TAudio* doomed = audio;
    auto freeIt = [&](TPersistent*) {
      doomed->Free();
      freed = true;
    };
    if (c.onBufferPlayed) {
      audio->OnBufferPlayed = freeIt;
    } else {
      audio->OnPlayed = freeIt;
    }
    StartPlaying(Ramp(20));
    PlayOut();
    EXPECT_TRUE(freed);
    EXPECT_EQ(OutputHandle(), 0u);
    audio = nullptr;
  }
  EXPECT_EQ(form.ComponentCount(), 1);  // the fixture's own component
}

TEST_F(PlayerTest, StopInsideOnPlayedOfAFreedComponentIsNotReached) {
  // The destruction of a playing component stops it and waits for the device.
  StartPlaying(Ramp(1000));
  audio->Free();
  EXPECT_EQ(OutputHandle(), 0u);
  EXPECT_EQ(played.size(), 1u);
}

}  // namespace
}  // namespace quenbrel::testing
