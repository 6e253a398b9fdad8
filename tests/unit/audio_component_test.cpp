// TAudio's construction, message routes, idle stops, destruction and self-freeing on the
// shutdown query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio_fixture.h"

namespace quenbrel::testing {
namespace {

using platform::MmCall;

// Spells a handle as the decimal number that LoggingDesktop writes for a window with no entry in
// its names map, so that expected and logged events can be compared as plain strings.
std::string Handle(HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

// One side's allocations, in the order AllocateBuffers makes them.
std::vector<std::string> SideAllocations(std::size_t bufferLength, const char* verb = "alloc ") {
  // One side makes 13 requests: the format, then a header, a buffer and a half-size buffer for
  // each of four slots. With 8192 bytes each slot asks for 8192 and 4096.
  std::vector<std::string> events = {verb + std::to_string(sizeof(WAVEFORMATEX))};
  for (int slot = 0; slot < 4; ++slot) {
    events.push_back(verb + std::to_string(sizeof(WAVEHDR)));
    events.push_back(verb + std::to_string(bufferLength));
    events.push_back(verb + std::to_string(bufferLength / 2));
  }
  return events;
}

// One side's releases, in the order FreeBuffers makes them.
std::vector<std::string> SideReleases(std::size_t bufferLength) {
  std::vector<std::string> events = {"release " + std::to_string(sizeof(WAVEFORMATEX))};
  // Within a slot the header goes last here, after both of its buffers, whereas allocation makes
  // it first; the format comes first in both directions.
  for (int slot = 0; slot < 4; ++slot) {
    events.push_back("release " + std::to_string(bufferLength));
    events.push_back("release " + std::to_string(bufferLength / 2));
    events.push_back("release " + std::to_string(sizeof(WAVEHDR)));
  }
  return events;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

TEST_F(AudioTest, ConstructionMakesTheWindowsThenOpensMixerZeroThenGivesBothSidesBuffers) {
  devices.AddMixer(ExampleMixer());
  devices.SetWaveDevices(1, 1);
  TAudio& audio = CreateAudio();

  TRecorder& recorder = audio.Recorder();
  TPlayer& player = audio.Player();
  // Listed in the order of creation, because the loop below turns this list directly into the
  // first expected log entries. Reordering it breaks the comparison even if the same windows
  // exist.
  std::vector<HWND> windows = {recorder.RecorderWindow, player.FeedWindow, player.CloseWindow,
                               audio.NotifyWindow, audio.Mixer().MixerWindow};
  std::vector<std::string> expected;
  for (HWND window : windows) {
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(desktop.Info(window)->kind, platform::WindowKind::kUtility);
    EXPECT_TRUE(loop.IsRegistered(window));
    expected.push_back("create " + Handle(window));
  }
  // The mixer can only be opened once the windows exist, since MixerWindow's handle is passed to
  // the open call. Each side then asks for its device count before its buffers are allocated, the
  // recorder ahead of the player.
  expected.push_back("mixerOpen");
  expected.push_back("waveInGetNumDevs");
  Append(expected, SideAllocations(8192));
  expected.push_back("waveOutGetNumDevs");
  Append(expected, SideAllocations(8192));
  // Windows, devices and memory all write to the one log, so this single comparison also fixes the
  // order between the three kinds of event, not just within each.
  EXPECT_EQ(log, expected);

  auto open = Calls(MmCall::kMixerOpen);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].deviceId, 0u);
  // With CALLBACK_WINDOW the callback argument carries a window handle rather than a function
  // address, so mixer changes arrive as messages in MixerWindow.
  EXPECT_EQ(open[0].callback, reinterpret_cast<DWORD_PTR>(audio.Mixer().MixerWindow));
  EXPECT_EQ(open[0].instance, 0u);
  EXPECT_EQ(open[0].flags, CALLBACK_WINDOW);
  EXPECT_TRUE(audio.Mixer().Ready);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(audio.Mixer().MixerHandle), open[0].handle);
  EXPECT_EQ(audio.Mixer().Owner, &audio);
  ASSERT_NE(audio.Mixer().Strings, nullptr);
  EXPECT_EQ(audio.Mixer().Strings->Count(), 0);
}

TEST_F(AudioTest, ConstructionGivesThePublishedPropertiesTheirStartingValues) {
  TAudio& audio = CreateAudio();
  EXPECT_EQ(audio.Version(), "4.1 (32bit)");
  EXPECT_EQ(audio.AudioDeviceID(), -1);
  EXPECT_EQ(audio.MixerDeviceID(), 0);
  EXPECT_FALSE(audio.SeparateCtrls);
  // The size of WAVEFORMATEX without padding: 2 + 2 + 4 + 4 + 2 + 2 + 2 = 18 bytes.
  EXPECT_EQ(audio.FormatSize(), 18);
  EXPECT_EQ(audio.ErrorText, "");
  EXPECT_FALSE(audio.OnRecord || audio.OnBufferPlayed || audio.OnPlayed || audio.OnMixerChange);
  // Both sides are viewed through their common base, so one set of checks covers the recorder and
  // the player. The casts are needed because the two pointer types differ and the braced list must
  // have a single element type.
  for (const TAudioSettings* side : {static_cast<const TAudioSettings*>(&audio.Recorder()),
                                     static_cast<const TAudioSettings*>(&audio.Player())}) {
    EXPECT_EQ(side->Owner, &audio);
    EXPECT_EQ(side->Channels(), TChannels::Mono);
    EXPECT_EQ(side->BitsPerSample(), TBPS::_8);
    EXPECT_EQ(side->SampleRate(), 11025);
    EXPECT_EQ(side->NoSamples(), 8192);
    EXPECT_FALSE(side->DeviceOpen);
    EXPECT_FALSE(side->DeviceActive);
    EXPECT_EQ(side->SubmitIndex, 0);
    EXPECT_EQ(side->DoneIndex, 0);
    EXPECT_EQ(side->QueuedCount, 0);
  }
  const TRecorder& recorder = audio.Recorder();
  EXPECT_EQ(recorder.TrigLevel(), 0);
  EXPECT_FALSE(recorder.Triggered);
  EXPECT_FALSE(recorder.SplitChannels());
  EXPECT_FALSE(recorder.RecordToStream);
  EXPECT_FALSE(recorder.Paused);
  EXPECT_FALSE(audio.Player().RestoreFormat);
  // No mixer device: an empty table, nothing opened.
  EXPECT_FALSE(audio.Mixer().Ready);
  EXPECT_EQ(audio.Mixer().LineTable, nullptr);
  EXPECT_TRUE(Calls(MmCall::kMixerOpen).empty());
}

struct ConstructionBuffersCase {
  const char* name;
  UINT waveIn;
  UINT waveOut;
  int failAt;  // 0: no allocation refused
  bool recorderFormat;
  int recorderHeaders;  // slots with a header
  bool playerFormat;
  const char* errorText;
};

// The failAt values follow from the allocation order: 1 is the recorder's format, 2 its first
// header, 3 its first buffer. The recorder makes 13 requests, so 14 is the player's format. A
// refusal keeps what was granted before it, which is why failAt 3 still leaves one header. If the
// recorder gets no buffers, for lack of a device or of memory, the player gets none either, even
// with a wave-out device present.
TEST_F(AudioTest, ConstructionAllocatesTheRecorderFirstAndThePlayerOnlyAfterIt) {
  const ConstructionBuffersCase cases[] = {
      {"both devices", 1, 1, 0, true, 4, true, ""},
      {"no wave-in device", 0, 1, 0, false, 0, false, ""},
      {"no wave-out device", 1, 0, 0, true, 4, false, ""},
      {"recorder's format refused", 1, 1, 1, false, 0, false,
       "Not enough memory to allocate WaveFormat"},
      {"recorder's first header refused", 1, 1, 2, true, 0, false,
       "Not enough memory to allocate WaveHeader"},
      {"recorder's first buffer refused", 1, 1, 3, true, 1, false,
       "Not enough memory to allocate Wave Buffer"},
      {"player's format refused", 1, 1, 14, true, 4, false,
       "Not enough memory to allocate WaveFormat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own log, memory and devices, so allocation counting starts again from 1;
    // only the desktop is shared with the fixture. The owner is declared after them and is
    // therefore destroyed first, while the memory and the backends its component used still exist.
    EventLog caseLog;
    TestMemory caseMemory(caseLog);
    // Must be set before the component is created, because the allocations being counted happen
    // during construction.
    caseMemory.failAt = c.failAt;
    platform::SimMultimedia caseDevices;
    caseDevices.SetWaveDevices(c.waveIn, c.waveOut);
    platform::ScopedBackends caseBackends({&desktop, &caseDevices});
    TComponent owner;
    TAudio& audio = CreateComponent<TAudio>(owner, &caseMemory);
    const TRecorder& recorder = audio.Recorder();
    EXPECT_EQ(recorder.WaveFormat != nullptr, c.recorderFormat);
    int headers = 0;
    for (const auto& header : recorder.Headers) headers += header != nullptr;
    EXPECT_EQ(headers, c.recorderHeaders);
    EXPECT_EQ(audio.Player().WaveFormat != nullptr, c.playerFormat);
    EXPECT_EQ(audio.ErrorText, c.errorText);
  }
}

TEST_F(AudioTest, NotifyWindowAndTheSideWindowsActOnlyOnTheirMessages) {
  TAudio& audio = CreateAudio();
  TRecorder& recorder = audio.Recorder();
  TPlayer& player = audio.Player();

  // Posting only queues the messages; the flags change when ProcessMessages dispatches them. No
  // device is opened here, so the test shows that DeviceOpen follows the notification alone.
  PostMessageA(audio.NotifyWindow, MM_WOM_OPEN, 0, 0);
  PostMessageA(audio.NotifyWindow, MM_WIM_OPEN, 0, 0);
  loop.ProcessMessages();
  EXPECT_TRUE(player.DeviceOpen);
  EXPECT_TRUE(recorder.DeviceOpen);

  // The side windows do not take the device notifications meant for NotifyWindow.
  PostMessageA(player.FeedWindow, MM_WOM_CLOSE, 0, 0);
  // Each of these would clear a flag or set ErrorText if its window handled it, so unchanged flags
  // and an empty text show that it was ignored.
  PostMessageA(recorder.RecorderWindow, MM_WIM_CLOSE, 0, 0);
  PostMessageA(audio.Mixer().MixerWindow, MM_WOM_CLOSE, 0, 0);
  loop.ProcessMessages();
  EXPECT_TRUE(player.DeviceOpen);
  EXPECT_TRUE(recorder.DeviceOpen);
  EXPECT_EQ(audio.ErrorText, "");

  PostMessageA(audio.NotifyWindow, MM_WOM_CLOSE, 0, 0);
  loop.ProcessMessages();
  EXPECT_FALSE(player.DeviceOpen);
  EXPECT_TRUE(recorder.DeviceOpen);
  PostMessageA(audio.NotifyWindow, MM_WIM_CLOSE, 0, 0);
  loop.ProcessMessages();
  EXPECT_FALSE(recorder.DeviceOpen);

  // A close request to CloseWindow closes the player, which is idle here.
  PostMessageA(player.CloseWindow, MM_WOM_CLOSE, 0, 0);
  loop.ProcessMessages();
  // The same message means different things by window: at NotifyWindow it cleared DeviceOpen,
  // while at CloseWindow it asks for a stop, which gives the text that Player().Stop() gives when
  // idle.
  EXPECT_EQ(audio.ErrorText, "Player already closed");
  EXPECT_EQ(loop.Send(audio.NotifyWindow, WM_USER, 1, 2), 0);
}

TEST_F(AudioTest, StoppingIdleSidesOnlyReportsThemClosed) {
  TAudio& audio = CreateAudio();
  audio.Player().Stop();
  EXPECT_EQ(audio.ErrorText, "Player already closed");

  // Marks the recorder open without any buffer being queued, so that Stop has a flag to clear but
  // no recording to end. It must still succeed, and must not reset a device on either side.
  PostMessageA(audio.NotifyWindow, MM_WIM_OPEN, 0, 0);
  loop.ProcessMessages();
  ASSERT_TRUE(audio.Recorder().DeviceOpen);
  EXPECT_TRUE(audio.Recorder().Stop());
  EXPECT_EQ(audio.ErrorText, "Recorder already closed");
  EXPECT_FALSE(audio.Recorder().DeviceOpen);
  EXPECT_TRUE(Calls(MmCall::kWaveInReset).empty());
  EXPECT_TRUE(Calls(MmCall::kWaveOutReset).empty());
}

TEST_F(AudioTest, DestructionClosesTheMixerThenReleasesRecorderPlayerAndNotifyWindowInOrder) {
  devices.AddMixer(ExampleMixer());
  devices.SetWaveDevices(1, 1);
  TAudio& audio = CreateAudio();
  audio.SeparateCtrls = true;
  audio.Player().SetChannels(TChannels::Stereo);  // tells the player's releases from the recorder's
  // The handles are copied now because the component, and every reference into it, is gone after
  // Free.
  HMIXER mixer = audio.Mixer().MixerHandle;
  std::vector<HWND> windows = {audio.Mixer().MixerWindow, audio.Recorder().RecorderWindow,
                               audio.Player().FeedWindow, audio.Player().CloseWindow,
                               audio.NotifyWindow};
  const char* names[] = {"mixer", "recorder", "feed", "close", "notify"};
  // From here on the log shows these names instead of numbers, and clearing it drops the events of
  // construction and of the change to stereo, leaving only the destruction to compare.
  for (std::size_t i = 0; i < windows.size(); ++i) desktop.names[windows[i]] = names[i];
  log.clear();

  audio.Free();

  std::vector<std::string> expected = {"mixerClose", "destroy mixer"};
  Append(expected, SideReleases(8192));
  expected.push_back("destroy recorder");
  // Stereo doubles the player's buffers, so each slot releases 16384 and 8192 bytes where the
  // recorder's releases 8192 and 4096. Swapping the two sides would therefore change the log.
  Append(expected, SideReleases(16384));
  Append(expected, {"destroy feed", "destroy close", "destroy notify"});
  EXPECT_EQ(log, expected);
  EXPECT_EQ(Calls(MmCall::kMixerClose).back().handle, reinterpret_cast<std::uintptr_t>(mixer));
  EXPECT_TRUE(devices.OpenMixers().empty());
  // Also covers the blocks the player had before it was switched to stereo: a block not given back
  // at that time would still be listed here.
  EXPECT_TRUE(memory.live.empty());
  for (HWND window : windows) EXPECT_FALSE(loop.IsRegistered(window));
  EXPECT_EQ(form.ComponentCount(), 0);
}

TEST_F(AudioTest, DestructionWithoutMixerOrBuffersReleasesOnlyTheWindows) {
  TAudio& audio = CreateAudio();
  log.clear();
  audio.Free();
  // With no devices there is no mixer to close and there are no blocks to release, so one entry
  // for each of the component's windows is all that remains.
  ASSERT_EQ(log.size(), 5u);
  for (const std::string& event : log) EXPECT_EQ(event.rfind("destroy ", 0), 0u) << event;
  EXPECT_TRUE(Calls(MmCall::kMixerClose).empty());
}

// A form-like owner whose reference to its component reads empty once the component is gone.
class Holder : public TComponent {
 public:
  TAudio* am1 = nullptr;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    // Compares against am1 so that the removal of some other component leaves the reference alone.
    if (operation == TOperation::opRemove && component == am1) am1 = nullptr;
  }
};

TEST_F(AudioTest, TheShutdownQueryFreesTheComponentAndEmptiesItsOwnersReference) {
  devices.AddMixer(ExampleMixer());
  devices.SetWaveDevices(1, 1);
  Holder holder;
  holder.am1 = &CreateComponent<TAudio>(holder, &memory);
  TAudio& audio = *holder.am1;
  int changes = 0;
  audio.OnMixerChange = [&](TPersistent*, std::uint16_t, std::uint16_t) { ++changes; };
  // Copied before the loop runs: handling the query destroys the component, after which audio is a
  // dangling reference, while the handles are still needed for the checks.
  HWND notify = audio.NotifyWindow;
  HWND mixerWindow = audio.Mixer().MixerWindow;
  auto mixer = reinterpret_cast<WPARAM>(audio.Mixer().MixerHandle);

  // Messages queued behind the query reach windows that no longer exist and are dropped.
  PostMessageA(notify, WM_QUERYENDSESSION, 0, 0);
  PostMessageA(notify, MM_WOM_OPEN, 0, 0);
  PostMessageA(mixerWindow, MM_MIXM_CONTROL_CHANGE, mixer, 1);
  loop.ProcessMessages();

  EXPECT_EQ(holder.am1, nullptr);
  EXPECT_EQ(holder.ComponentCount(), 0);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(devices.OpenMixers().empty());
  EXPECT_TRUE(memory.live.empty());
  EXPECT_FALSE(loop.IsRegistered(notify));
  EXPECT_FALSE(loop.IsRegistered(mixerWindow));
  // A control change now reaches nobody: the mixer was closed.
  devices.ChangeControl(0, 1, {1, 1});
  loop.ProcessMessages();
  // Covers both paths by which a change could arrive late: the message already queued behind the
  // query, and the control changed after the mixer was closed.
  EXPECT_EQ(changes, 0);
}

// The system sends the query and reads the answer: TRUE lets the session end.
TEST_F(AudioTest, TheShutdownQueryIsAnsweredSoThatTheSessionMayEnd) {
  devices.AddMixer(ExampleMixer());
  Holder holder;
  holder.am1 = &CreateComponent<TAudio>(holder, &memory);
  // Sent rather than posted, because only a send returns the window's answer. The component frees
  // itself during this very call, so the answer must still come back after its window and its
  // owner's reference are gone.
  EXPECT_EQ(loop.Send(holder.am1->NotifyWindow, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(holder.am1, nullptr);
  EXPECT_TRUE(devices.OpenMixers().empty());
}

}  // namespace
}  // namespace quenbrel::testing
