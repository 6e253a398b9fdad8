// The recorder: its start, the recording completion (trigger, pause, split, the recording
// file, the hand-back), its stop with the file's sizes, and the failures on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio_fixture.h"
#include "framework/stream.h"
#include "wave_fixture.h"

namespace quenbrel::testing {
namespace {

using platform::MmCall;
using platform::MmFailure;

// One OnRecord call as a test sees it. The raw pointers serve for identity checks against the
// slot's buffers. The bytes are copied during the call, because the slot goes back to the device
// afterwards and its buffer is reused.
struct RecordedEvent {
  TPersistent* sender;
  void* lp;
  void* rp;
  std::uint16_t size;
  Bytes left;
  Bytes right;
};

struct RecorderTest : WaveTest {
  // Collects over the whole test, so a test that loops over cases clears it before each one.
  std::vector<RecordedEvent> events;
  // Borrowed: the recorder owns the stream and lets go of it when it stops, so this pointer must
  // not be read after Stop().
  TMemoryStream* recording = nullptr;  // the recorder's stream while it records

  // Installs the handler that fills events. A test that assigns its own OnRecord replaces it, and
  // events then stays empty.
  void SetUp() override {
    WaveTest::SetUp();
    audio->OnRecord = [this](TPersistent* sender, void* lp, void* rp, std::uint16_t size) {
      RecordedEvent e{sender, lp, rp, size, {}, {}};
      auto* l = static_cast<std::uint8_t*>(lp);
      // The size counts the bytes of one pointer, so with split channels lp and rp each hold that
      // many. Without a split rp is null and right stays empty.
      e.left.assign(l, l + size);
      if (rp != nullptr)
        e.right.assign(static_cast<std::uint8_t*>(rp), static_cast<std::uint8_t*>(rp) + size);
      events.push_back(std::move(e));
    };
  }

  TRecorder& Recorder() { return audio->Recorder(); }

  // To be called while the device is closed, since an open recorder refuses a new format. The
  // buffer length follows from the three values: 64 frames of 16-bit stereo give 64 * 2 * 2 = 256
  // bytes.
  void Format(TChannels channels, TBPS bits, std::uint16_t frames) {
    Recorder().SetChannels(channels);
    Recorder().SetBitsPerSample(bits);
    Recorder().SetNoSamples(frames);
  }

  // Starts to a memory stream and lets the open notification arrive.
  void StartRecording(bool triggered = false) {
    auto stream = std::make_unique<TMemoryStream>();
    // Taken before the move, which empties the unique_ptr.
    recording = stream.get();
    ASSERT_TRUE(Recorder().Start(std::move(stream), triggered)) << audio->ErrorText;
    // DeviceOpen turns true only when the queued open notification is handled, so the loop has to
    // run before the check. A failed ASSERT here leaves this helper, not the test that called it.
    loop.ProcessMessages();
    ASSERT_TRUE(Recorder().DeviceOpen);
  }

  // The sample bytes after the 44-byte header. Needs a running recording, because the header must
  // already be in the stream and the stream must still exist.
  Bytes Written() const {
    const Bytes& all = recording->Bytes();
    return Bytes(all.begin() + 44, all.end());
  }
};

TEST_F(RecorderTest, StartOpensTheDeviceWithTheNotifyWindowPreparesAndHandsOverAllFourSlots) {
  audio->SetAudioDeviceID(0);
  StartRecording();
  auto open = devices.CallsOf(MmCall::kWaveInOpen);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].deviceId, 0u);
  EXPECT_EQ(open[0].callback, reinterpret_cast<DWORD_PTR>(audio->NotifyWindow));
  EXPECT_EQ(open[0].flags, CALLBACK_WINDOW);
  EXPECT_EQ(Count(MmCall::kWaveInPrepareHeader), 4u);
  auto added = devices.CallsOf(MmCall::kWaveInAddBuffer);
  ASSERT_EQ(added.size(), 4u);
  // Headers are handed over in slot order, 0 to 3, each with its length set to the full buffer, so
  // the device fills them in the order in which DoneIndex will expect them back.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(added[i].header, Recorder().Headers[i].get());
    EXPECT_EQ(Recorder().Headers[i]->dwBufferLength, Recorder().BufferLength);
  }
  EXPECT_EQ(Count(MmCall::kWaveInStart), 1u);
  EXPECT_TRUE(Recorder().DeviceActive);
  EXPECT_EQ(Recorder().DoneIndex, 0);
  EXPECT_EQ(Recorder().SubmitIndex, 0);  // the slot after the last handed over, slot 3
  EXPECT_TRUE(Recorder().RecordToStream);
  // The header goes out at the start, before any block arrives, and the position stays behind it
  // so that the first block lands at byte 44.
  EXPECT_EQ(recording->Size(), 44);
  EXPECT_EQ(recording->Position(), 44);
}

// One recording per case: the blocks arrive one by one in list order, and delivered holds indexes
// into blocks.
struct TriggerCase {
  const char* name;
  TBPS bits;
  std::uint16_t level;
  std::vector<Bytes> blocks;
  std::vector<int> delivered;  // the blocks that reach OnRecord and the file
};

// The cases agree on one rule: a block triggers when one of its samples is at or above the level,
// with the level read as a signed 16-bit number. So 300 is out of reach for 8-bit samples, which
// end at 255, while 65535 counts as -1 and each 8-bit sample passes it. Once triggered, later
// blocks pass whatever they hold.
TEST_F(RecorderTest, TheTriggerLevelDecidesFromWhichBlockOnEverythingIsDelivered) {
  // 8-bit PCM is unsigned, with its zero line at 128, so silence is a run of 128 and not of 0.
  const Bytes silence8 = Repeat(8, 128);
  const TriggerCase cases[] = {
      {"8-bit, level 0: the first block", TBPS::_8, 0, {Repeat(8, 0), Repeat(8, 0)}, {0, 1}},
      {"8-bit, level 300: never", TBPS::_8, 300, {Repeat(8, 255), Repeat(8, 255)}, {}},
      {"8-bit, level 65535: every block", TBPS::_8, 65535, {Repeat(8, 0), silence8}, {0, 1}},
      {"8-bit, level 129: the silence level 128 is below it",
       TBPS::_8,
       129,
       {silence8, Bytes{128, 129, 128}, silence8},
       {1, 2}},
      {"16-bit, level 0: negative samples never reach it",
       TBPS::_16,
       0,
       {Samples16({-5, -1, -30000}), Samples16({-3, 0, -3}), Samples16({-9})},
       {1, 2}},
      {"16-bit, level 1000: the first block holding 1000, then everything",
       TBPS::_16,
       1000,
       {Samples16({999, 500, -2000}), Samples16({0, 1000, 0}), Samples16({0, 0})},
       {1, 2}},
      {"16-bit, level 65535 is -1",
       TBPS::_16,
       65535,
       {Samples16({-2, -9}), Samples16({-2, -1})},
       {1}},
  };
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    Format(TChannels::Mono, c.bits, 64);
    Recorder().SetTrigLevel(c.level);
    // Starts untriggered. With true the level would not be tested and the cases would prove
    // nothing.
    StartRecording(false);
    Bytes expected;
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      ASSERT_TRUE(Deliver(c.blocks[i]));
      // An index listed in delivered adds its block to the expected bytes; the others must leave
      // no trace in the events or the stream.
      if (std::find(c.delivered.begin(), c.delivered.end(), static_cast<int>(i)) !=
          c.delivered.end()) {
        expected.insert(expected.end(), c.blocks[i].begin(), c.blocks[i].end());
      }
    }
    ASSERT_EQ(events.size(), c.delivered.size());
    Bytes delivered;
    for (const RecordedEvent& e : events)
      delivered.insert(delivered.end(), e.left.begin(), e.left.end());
    // Joined in order, the events must equal the file's sample data byte for byte, which shows
    // that the handler and the stream get the same blocks.
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(Written(), expected);
    // The flag stays false when no block reached the level, as in the case with level 300.
    EXPECT_EQ(Recorder().Triggered, !c.delivered.empty());
    // Every block went back to the device, delivered or not.
    EXPECT_EQ(devices.QueuedHeaders(InputHandle()).size(), 4u);
    // Needed before the next case: its Format() would be refused on an open device. The stream's
    // bytes are compared above because the stop ends the stream's life.
    EXPECT_TRUE(Recorder().Stop());
  }
}

// Six blocks are more than the four slots, so the ring has to go round. If paused blocks were kept
// back, nothing would be queued for the fifth.
TEST_F(RecorderTest, WhilePausedBlocksGoBackUntestedUnwrittenAndUndelivered) {
  Format(TChannels::Mono, TBPS::_8, 64);
  StartRecording(false);
  Recorder().Paused = true;
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Deliver(Repeat(10, 200)));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(Written().empty());
  // Shows that the level is not tested during a pause. The same block of 200s does trigger once
  // the pause ends, as the last delivery proves.
  EXPECT_FALSE(Recorder().Triggered);
  EXPECT_EQ(devices.QueuedHeaders(InputHandle()).size(), 4u);
  Recorder().Paused = false;
  ASSERT_TRUE(Deliver(Repeat(10, 200)));
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(RecorderTest, EmptyBlocksGoBackToTheDeviceSoRecordingCarriesOn) {
  Format(TChannels::Mono, TBPS::_8, 64);
  StartRecording(true);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Deliver({}));
    // An empty block still moves DoneIndex on, here through 1, 2, 3, 0, 1, 2.
    EXPECT_EQ(Recorder().DoneIndex, (i + 1) % 4);
  }
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(Deliver(Repeat(5, 1)));  // a stalled ring would have nothing queued here
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].size, 5);
}

// The block handed in is twice bufferSize: 8192 frames of 8-bit stereo are 16384 bytes, so each
// channel gets 8192.
struct SplitCase {
  const char* name;
  TBPS bits;
  std::uint16_t frames;
  std::uint16_t bufferSize;  // what OnRecord receives
};

TEST_F(RecorderTest, SplitStereoBlocksArriveAsTwoChannelsAndTheFileKeepsThemInterleaved) {
  const SplitCase cases[] = {
      {"8-bit stereo, 16384 bytes", TBPS::_8, 8192, 8192},
      {"16-bit stereo, 32768 bytes", TBPS::_16, 8192, 16384},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    Format(TChannels::Stereo, c.bits, c.frames);
    Recorder().SetSplitChannels(true);
    StartRecording(true);
    // Bytes per sample of one channel. The split has to keep the two bytes of a 16-bit sample
    // together.
    const std::size_t sample = c.bits == TBPS::_16 ? 2 : 1;
    // Sized by the recorder's own BufferLength, so a completely filled slot is split.
    Bytes block(Recorder().BufferLength), left, right;
    for (std::size_t i = 0; i < block.size(); ++i) {
      // The first term alone would repeat every 256 bytes; the second shifts the pattern every
      // 251, so data taken from the wrong offset shows up. The next line sorts each byte by its
      // sample number: with 16-bit samples bytes 0 and 1 go left, 2 and 3 go right, 4 and 5 left
      // again.
      block[i] = static_cast<std::uint8_t>(i * 7u + i / 251u);
      ((i / sample) % 2 == 0 ? left : right).push_back(block[i]);
    }
    // Read before the delivery, because completing the block moves DoneIndex to the next slot.
    const std::size_t slot = static_cast<std::size_t>(Recorder().DoneIndex);
    ASSERT_TRUE(Deliver(block));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sender, audio);
    EXPECT_EQ(events[0].size, c.bufferSize);
    // The left channel arrives in the slot's own buffer, where the interleaved block was recorded.
    // The right one has a buffer of its own.
    EXPECT_EQ(events[0].lp, Recorder().Buffers[slot].get());
    EXPECT_EQ(events[0].rp, Recorder().RightBuffers[slot].get());
    EXPECT_EQ(events[0].left, left);
    EXPECT_EQ(events[0].right, right);
    // The stream holds the block as it was recorded. Since the left channel ends up in that same
    // buffer, the bytes for the file have to be taken before the split overwrites them.
    EXPECT_EQ(Written(), block);
    EXPECT_TRUE(Recorder().Stop());
  }
}

TEST_F(RecorderTest, WithoutSplittingOnRecordGetsTheComponentTheBlockAndNoRightChannel) {
  Format(TChannels::Stereo, TBPS::_8, 64);
  StartRecording(true);
  const std::size_t slot = static_cast<std::size_t>(Recorder().DoneIndex);
  ASSERT_TRUE(Deliver(Repeat(9, 3)));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].sender, audio);
  EXPECT_EQ(events[0].lp, Recorder().Buffers[slot].get());
  EXPECT_EQ(events[0].rp, nullptr);
  // The size is what was recorded, 9 bytes, and not the buffer's 128.
  EXPECT_EQ(events[0].size, 9);
}

// One full buffer of 256 bytes and a short block of 100 make 356 bytes of data, so both size
// fields depend on the bytes recorded and not on the number of buffers.
TEST_F(RecorderTest, TheRecordingFileGetsItsHeaderAndBothSizesWhenTheRecorderStops) {
  TempFolder folder;
  const std::string path = folder.File("take.wav");
  Format(TChannels::Stereo, TBPS::_16, 64);
  Recorder().SetSampleRate(22050);
  ASSERT_TRUE(Recorder().StartFile(path, true)) << audio->ErrorText;
  loop.ProcessMessages();
  ASSERT_TRUE(Deliver(Repeat(256, 1)));
  ASSERT_TRUE(Deliver(Repeat(100, 2)));
  EXPECT_TRUE(Recorder().Stop());
  EXPECT_FALSE(Recorder().RecordToStream);
  EXPECT_EQ(Recorder().RecordStream, nullptr);
  EXPECT_FALSE(Recorder().DeviceActive);

  // Read after the stop, since the sizes are completed there.
  const Bytes file = ReadFile(path);
  ASSERT_EQ(file.size(), 44u + 356u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36 for the rest of the header, plus
  // the data.
  EXPECT_EQ(U32At(file, 4), 36u + 356u);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32At(file, 16), 16u);
  // Two 16-bit little-endian fields read as one 32-bit number: the format tag in the low half, the
  // channel count in the high half.
  EXPECT_EQ(U32At(file, 20), 1u | 2u << 16);  // PCM, two channels
  EXPECT_EQ(U32At(file, 24), 22050u);
  // 22050 frames a second times 4 bytes a frame.
  EXPECT_EQ(U32At(file, 28), 88200u);
  EXPECT_EQ(U32At(file, 32), 4u | 16u << 16);  // block align 4, 16 bits
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_EQ(U32At(file, 40), 356u);
  // The reset's returned blocks were ignored: nothing more was written or delivered.
  EXPECT_EQ(events.size(), 2u);
}

// The first block goes back to the device normally. The second hand-back is the sixth
// waveInAddBuffer call and fails, which must end in the full closing sequence: one reset, four
// headers unprepared, one close.
TEST_F(RecorderTest, AFailedHandOverStopsTheRecorderCompletesTheFileAndSaysWhy) {
  Format(TChannels::Mono, TBPS::_8, 64);
  MmFailure failure = MmFailure::Call(MmCall::kWaveInAddBuffer);
  failure.skip = 5;  // the four of the start and the first hand-back succeed
  failure.result = MMSYSERR_NOMEM;
  // Injected before the start, because skip counts the start's four calls too.
  devices.InjectFailure(failure);
  StartRecording(true);
  ASSERT_TRUE(Deliver(Repeat(10, 5)));
  ASSERT_TRUE(Deliver(Repeat(10, 6)));
  EXPECT_EQ(audio->ErrorText, "Error adding input buffer out of memory");
  EXPECT_FALSE(Recorder().DeviceActive);
  EXPECT_FALSE(Recorder().RecordToStream);
  EXPECT_EQ(Count(MmCall::kWaveInReset), 1u);
  EXPECT_EQ(Count(MmCall::kWaveInUnprepareHeader), 4u);
  EXPECT_EQ(Count(MmCall::kWaveInClose), 1u);
  // A zero handle means that no input device is open any more.
  EXPECT_EQ(InputHandle(), 0u);
}

// A stream over bytes the test keeps, which cannot grow beyond `cap` (a full disk).
class CappedStream : public TStream {
 public:
  // The caller keeps the bytes and must let them outlive the stream, which the recorder destroys.
  // The position has to stay within cap, because Write subtracts it from cap in unsigned
  // arithmetic.
  CappedStream(Bytes& bytes, std::size_t cap) : bytes_(bytes), cap_(cap) {}
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* data, std::int64_t count) override {
    const auto at = static_cast<std::size_t>(position_);
    // Writes as much as fits and reports that count, as a full disk would. With cap 94 and
    // position 74, a write of 30 bytes stores 20 and returns 20.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), cap_ - at);
    // Grows but does not shrink, so going back to rewrite the header's size fields leaves the
    // recorded data in place.
    if (bytes_.size() < at + n) bytes_.resize(at + n);
    std::memcpy(bytes_.data() + at, data, n);
    position_ += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
  }
  bool Seek(std::int64_t position) override {
    position_ = position;
    return true;
  }
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  Bytes& bytes_;
  std::size_t cap_;
  std::int64_t position_ = 0;
};

// The header and the first 30 bytes fit, and the second block is cut to 20. The header must then
// count the 50 bytes present, 36 + 50 = 86 for the RIFF size, and not the 60 that were recorded.
TEST_F(RecorderTest, AFailedWriteStopsTheRecorderAndTheSizesDescribeWhatTheFileHolds) {
  Format(TChannels::Mono, TBPS::_8, 64);
  Bytes file;
  ASSERT_TRUE(Recorder().Start(std::make_unique<CappedStream>(file, 44 + 50), true));
  loop.ProcessMessages();
  ASSERT_TRUE(Deliver(Repeat(30, 1)));
  ASSERT_TRUE(Deliver(Repeat(30, 2)));  // only 20 of these fit
  EXPECT_EQ(audio->ErrorText, "Error writing the recording file");
  EXPECT_FALSE(Recorder().DeviceActive);
  EXPECT_EQ(events.size(), 1u);  // the block that could not be written is not delivered
  ASSERT_EQ(file.size(), 94u);
  EXPECT_EQ(U32At(file, 4), 86u);
  EXPECT_EQ(U32At(file, 40), 50u);
}

// Starts to a stream over `file`, which outlives the recorder's stream, and lets the open
// notification arrive.
void StartRecordingInto(RecorderTest& test, Bytes& file) {
  // A cap of 1 MiB, far more than these tests record, so no write falls short.
  ASSERT_TRUE(test.Recorder().Start(std::make_unique<CappedStream>(file, 1u << 20), true))
      << test.audio->ErrorText;
  test.loop.ProcessMessages();
}

TEST_F(RecorderTest, ADeviceThatFailsEndsTheRecordingWithEverythingItGaveWritten) {
  devices.SetErrorText(MMSYSERR_NODRIVER, "the sound server went away");
  Format(TChannels::Mono, TBPS::_8, 64);
  Bytes file;
  StartRecordingInto(*this, file);
  ASSERT_TRUE(Deliver(Repeat(64, 1)));
  // Puts 7 bytes into the block being filled without completing it, so they reach the file only if
  // the failure path collects the partial block.
  ASSERT_TRUE(devices.RecordIntoNextBlock(InputHandle(), Repeat(7, 2)));
  // The baseline for the check below: the start and the first block have already made hand-over
  // calls.
  const std::size_t handedBack = Count(MmCall::kWaveInAddBuffer);
  ASSERT_TRUE(devices.FailWaveDevice(InputHandle()));
  loop.ProcessMessages();
  EXPECT_EQ(audio->ErrorText, "Error adding input buffer the sound server went away");
  EXPECT_FALSE(Recorder().DeviceActive);
  EXPECT_EQ(InputHandle(), 0u);
  // One block was offered back, refused, and that ended it: nothing spins.
  EXPECT_EQ(Count(MmCall::kWaveInAddBuffer), handedBack + 1);
  // The full block followed by the partial one, 64 + 7 = 71 bytes.
  Bytes expected = Repeat(64, 1);
  expected.insert(expected.end(), 7, 2);
  ASSERT_EQ(file.size(), 44u + 71u);
  EXPECT_EQ(Bytes(file.begin() + 44, file.end()), expected);
  EXPECT_EQ(U32At(file, 4), 36u + 71u);
  EXPECT_EQ(U32At(file, 40), 71u);
}

// What the device has recorded when the recorder is told to stop (blocks it has given back whose
// notifications wait in the queue, and the block it was filling) belongs in the file.
TEST_F(RecorderTest, AStopKeepsWhatTheDeviceHadRecordedThePartialBlockIncluded) {
  Format(TChannels::Mono, TBPS::_8, 64);
  Bytes file;
  StartRecordingInto(*this, file);
  ASSERT_TRUE(Deliver(Repeat(64, 1)));
  // Unlike Deliver(), this leaves the notification in the queue, so the recorder has not seen the
  // block when Stop() is called.
  ASSERT_TRUE(devices.DeliverRecordedBlock(InputHandle(), Repeat(64, 2)));  // not yet handled
  ASSERT_TRUE(devices.DeliverRecordedBlock(InputHandle(), Repeat(64, 3)));
  ASSERT_TRUE(devices.RecordIntoNextBlock(InputHandle(), Repeat(20, 4)));
  // Stop() itself has to write the two waiting blocks and the 20 bytes of the partial one, in
  // recording order. Together with the handled block that makes 3 * 64 + 20 = 212.
  EXPECT_TRUE(Recorder().Stop());
  loop.ProcessMessages();  // the notifications that came too late change nothing
  Bytes expected;
  for (std::uint8_t value : {1, 2, 3}) expected.insert(expected.end(), 64, value);
  expected.insert(expected.end(), 20, 4);
  ASSERT_EQ(file.size(), 44u + 212u);
  EXPECT_EQ(Bytes(file.begin() + 44, file.end()), expected);
  EXPECT_EQ(U32At(file, 40), 212u);
  EXPECT_EQ(events.size(), 1u);  // only what was handled before the stop was delivered
}

// The block is written before OnRecord is raised, so when the handler stops the recorder,
// collecting what the device still holds must pass over this slot. Otherwise its 5 bytes would be
// in the file twice.
TEST_F(RecorderTest, AStopFromOnRecordWritesTheBlockItWasGivenOnce) {
  Format(TChannels::Mono, TBPS::_8, 64);
  audio->OnRecord = [this](TPersistent*, void*, void*, std::uint16_t) { Recorder().Stop(); };
  Bytes file;
  StartRecordingInto(*this, file);
  ASSERT_TRUE(devices.RecordIntoNextBlock(InputHandle(), Repeat(5, 9)));
  ASSERT_TRUE(devices.CompleteNextBlock(InputHandle(), 5));
  loop.ProcessMessages();
  EXPECT_FALSE(Recorder().DeviceActive);
  EXPECT_EQ(Bytes(file.begin() + 44, file.end()), Repeat(5, 9));
}

TEST_F(RecorderTest, AFailedResetLeavesTheDeviceOpenForALaterStop) {
  Format(TChannels::Mono, TBPS::_8, 64);
  StartRecording(true);
  MmFailure failure = MmFailure::Call(MmCall::kWaveInReset);
  // Only the first reset fails, so the second Stop() can go through.
  failure.times = 1;
  devices.InjectFailure(failure);
  EXPECT_FALSE(Recorder().Stop());
  EXPECT_EQ(audio->ErrorText, "Error in waveInReset");
  // The two flags part here: DeviceOpen is already down after the failed stop, while DeviceActive
  // stays up. The later Stop() must therefore still close the device although DeviceOpen is false.
  EXPECT_TRUE(Recorder().DeviceActive);
  EXPECT_FALSE(Recorder().DeviceOpen);
  EXPECT_TRUE(Recorder().Stop());
  EXPECT_FALSE(Recorder().DeviceActive);
}

TEST_F(RecorderTest, AStartThatCannotOpenTheDeviceSaysWhyAndLeavesTheRecorderIdle) {
  devices.SetErrorText(MMSYSERR_ALLOCATED, "the device is busy");
  MmFailure failure = MmFailure::Call(MmCall::kWaveInOpen);
  failure.result = MMSYSERR_ALLOCATED;
  devices.InjectFailure(failure);
  EXPECT_FALSE(Recorder().Start(std::make_unique<TMemoryStream>(), true));
  EXPECT_EQ(audio->ErrorText, "Error opening input device the device is busy");
  EXPECT_FALSE(Recorder().DeviceActive);
  // The stream passed in is given up on failure, so the idle recorder holds none.
  EXPECT_EQ(Recorder().RecordStream, nullptr);
}

// Three failed starts: no file of that name before an open failure, an existing file before an
// open failure, and an existing file with a format that has no buffers. None may create or
// truncate the file.
TEST_F(RecorderTest, AFailedStartLeavesWhateverHadTheFilesNameAsItWas) {
  TempFolder folder;
  const std::string path = folder.File("take.wav");
  MmFailure failure = MmFailure::Call(MmCall::kWaveInOpen);
  failure.times = 1;
  devices.InjectFailure(failure);
  EXPECT_FALSE(Recorder().StartFile(path, true));
  EXPECT_FALSE(std::filesystem::exists(path));

  WriteFile(path, Bytes{1, 2, 3});
  // Injected again because the first one was used up by its single failure.
  devices.InjectFailure(failure);
  EXPECT_FALSE(Recorder().StartFile(path, true));
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));

  Recorder().SetNoSamples(16384);
  Recorder().SetChannels(TChannels::Stereo);
  Recorder().SetBitsPerSample(TBPS::_16);  // 16384 frames of 4 bytes: buffers of 0 bytes
  // No failure is injected this time; the recorder refuses by itself, since a buffer length of 0
  // leaves the device nothing to fill.
  EXPECT_FALSE(Recorder().StartFile(path, true));
  EXPECT_EQ(audio->ErrorText, "Recorder has no buffers for its format");
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
}

TEST_F(RecorderTest, ANewFileIsMadeOnlyWhereNothingHasItsNameNotEvenALink) {
  TempFolder folder;
  const std::string target = folder.File("target.wav");
  WriteFile(target, Bytes{7, 7});
  const struct {
    const char* name;
    bool link;  // a symbolic link to target, else a copy of it
  } cases[] = {{"a file", false}, {"a link to a file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(c.link ? "link.wav" : "file.wav");
    std::error_code error;
    if (c.link) {
      std::filesystem::create_symlink(target, path, error);
      if (error) continue;  // a system without symbolic links for this user
    } else {
      WriteFile(path, Bytes{7, 7});
    }
    // kCreateNew must refuse a taken name. For the link that covers the name itself, so the file
    // it points to is not opened or emptied through it.
    EXPECT_FALSE(Recorder().StartFile(path, true, TFileStream::Mode::kCreateNew));
    EXPECT_EQ(audio->ErrorText, "Error creating the recording file: cannot create " + path +
                                    ": a file of that name exists");
    EXPECT_FALSE(Recorder().DeviceActive);
    EXPECT_EQ(InputHandle(), 0u);
    EXPECT_EQ(ReadFile(target), (Bytes{7, 7}));
    EXPECT_EQ(ReadFile(path), (Bytes{7, 7}));
  }
  const std::string fresh = folder.File("fresh.wav");
  ASSERT_TRUE(Recorder().StartFile(fresh, true, TFileStream::Mode::kCreateNew)) << audio->ErrorText;
  loop.ProcessMessages();
  ASSERT_TRUE(Deliver(Repeat(3, 5)));
  EXPECT_TRUE(Recorder().Stop());
  // The 44-byte header plus the 3 bytes recorded.
  EXPECT_EQ(ReadFile(fresh).size(), 47u);
}

TEST_F(RecorderTest, IdleStopSaysTheRecorderIsClosedAndSucceeds) {
  EXPECT_TRUE(Recorder().Stop());
  EXPECT_EQ(audio->ErrorText, "Recorder already closed");
  // An idle stop does not reach the device, so the message is information and the result is still
  // true.
  EXPECT_EQ(Count(MmCall::kWaveInReset), 0u);
}

TEST_F(RecorderTest, TheErrorTextIsThePrefixAloneWhenTheSystemHasNoText) {
  // Where the system has a text, it follows the prefix after one space, as in "Error opening input
  // device the device is busy". Without one, no trailing space may be left behind.
  Recorder().SetWaveInError(MMSYSERR_BADERRNUM, "Error in waveInUnprepareHeader");
  EXPECT_EQ(audio->ErrorText, "Error in waveInUnprepareHeader");
  auto asked = devices.CallsOf(MmCall::kWaveInGetErrorText);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].size, 255u);
  Recorder().SetWaveInError(MMSYSERR_ERROR, "");
  EXPECT_EQ(audio->ErrorText, " unspecified error");
}

// The component, and the recorder inside it, are gone when the handler returns, so the completion
// must not touch either of them after raising the event.
TEST_F(RecorderTest, AnOnRecordHandlerMayFreeTheComponent) {
  Format(TChannels::Stereo, TBPS::_8, 64);
  Recorder().SetSplitChannels(true);
  StartRecording(true);
  bool freed = false;
  audio->OnRecord = [&](TPersistent*, void*, void*, std::uint16_t) {
    audio->Free();
    freed = true;
  };
  ASSERT_TRUE(Deliver(Repeat(8, 1)));
  EXPECT_TRUE(freed);
  EXPECT_EQ(form.ComponentCount(), 0);
  EXPECT_EQ(InputHandle(), 0u);  // the component's destruction stopped the recorder
}

// With shared controls one setter addresses both sides, and each side decides for itself: the open
// recorder refuses with a message while the closed player takes the new value.
TEST_F(RecorderTest, TheFormatStaysWhileRecordingAndChangesOnceTheDeviceIsClosed) {
  Format(TChannels::Mono, TBPS::_8, 64);
  StartRecording(true);
  Recorder().SetBitsPerSample(TBPS::_16);
  EXPECT_EQ(audio->ErrorText, "Format not changed while the device is open");
  EXPECT_EQ(Recorder().BitsPerSample(), TBPS::_8);
  EXPECT_EQ(audio->Player().BitsPerSample(), TBPS::_16);  // the idle side follows
  Recorder().SetNoSamples(128);
  EXPECT_EQ(Recorder().NoSamples(), 64);
  EXPECT_EQ(Recorder().BufferLength, 64);
  EXPECT_TRUE(Recorder().Stop());
  Recorder().SetBitsPerSample(TBPS::_16);
  EXPECT_EQ(Recorder().BitsPerSample(), TBPS::_16);
  // 64 frames of 2 bytes. The 128 asked for through SetNoSamples above was refused and not kept
  // for later; it would give 256 here.
  EXPECT_EQ(Recorder().BufferLength, 128);
}

}  // namespace
}  // namespace quenbrel::testing

namespace quenbrel::testing {
namespace {

// The mixer side raises OnMixerChange twice for a line's control; a first handler that frees
// the component ends the message there.
TEST_F(AudioTest, AnOnMixerChangeHandlerMayFreeTheComponent) {
  devices.AddMixer(ExampleMixer());
  TAudio& audio = CreateAudio();
  int raised = 0;
  audio.OnMixerChange = [&](TPersistent*, std::uint16_t, std::uint16_t) {
    // Counted before the component is freed, in a local variable that outlives it, so a second
    // call would be noticed.
    ++raised;
    audio.Free();
  };
  devices.ChangeControl(0, 1, {1, 1});  // (0,0)'s volume
  loop.ProcessMessages();
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(form.ComponentCount(), 0);
}

}  // namespace
}  // namespace quenbrel::testing
