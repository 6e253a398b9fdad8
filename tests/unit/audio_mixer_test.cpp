// The mixer side's line table: what OpenMixer asks the mixer and builds, what each failure
// leaves, and the MixerDeviceID setter.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "audio_fixture.h"

namespace quenbrel::testing {
namespace {

using platform::MmCall;
using platform::MmFailure;
using platform::SimMultimedia;
using Numbers = std::vector<std::pair<int, int>>;

// Flattens the linked table into (destination, source) pairs in link order, so a whole table can
// be compared in one assertion. A null table gives an empty list, which is what the cases without
// an opened mixer expect.
Numbers NumbersOf(const TMixDetails* table) {
  Numbers numbers;
  for (const TMixDetails* entry = table; entry != nullptr; entry = entry->Next.get()) {
    numbers.emplace_back(entry->Destination, entry->Source);
  }
  return numbers;
}

// Throws on a missing entry instead of handing back a null pointer, so the test fails there and
// the checks after it can dereference freely. The reference points into the table and is good
// until the mixer side replaces or frees it.
const TMixDetails& Entry(const TAudio& audio, std::uint16_t destination, std::uint16_t source) {
  const TMixDetails* entry = FindMixDetails(audio.Mixer().LineTable.get(), destination, source);
  if (entry == nullptr) throw std::runtime_error("no such entry");
  return *entry;
}

// One row of the expected table. In the three control columns 65535 stands where the line has no
// such control; in the first row it is also the destination and source of the device's own entry.
struct ExpectedEntry {
  int destination, source;
  const char* name;
  DWORD volume, mute, peakMeter;
  int left, right, meterChannels, lineFlags;
  bool muted, singleChannel, speakers, hasControls;
};

TEST_F(AudioTest, TheExampleDeviceGivesEightEntriesInTableOrderWithTheirControls) {
  devices.AddMixer(ExampleMixer());
  TAudio& audio = CreateAudio();
  ASSERT_TRUE(audio.Mixer().Ready);

  // LineFlags starts at 128 for a line; a mute control clears that and a single-channel volume
  // control adds 64. So Microphone (mute, one channel) ends at 64, Line In (no mute, one channel)
  // at 128 + 64 = 192, and Wave (no mute, two channels) at 128. A single-channel line fills the
  // left volume and leaves the right at 0.
  const ExpectedEntry expected[] = {
      {65535, 65535, "Sim Audio Mixer", 65535, 65535, 65535, 0, 0, 0, 0, false, false, false,
       false},
      {0, 0, "Master Volume", 1, 2, 4, 40000, 30000, 2, 0, true, false, true, true},
      {0, 1, "Wave", 10, 65535, 65535, 100, 200, 0, 128, false, false, true, true},
      {0, 2, "Microphone", 20, 21, 22, 500, 0, 1, 64, false, true, true, true},
      {0, 3, "Line In", 30, 65535, 65535, 600, 0, 0, 192, false, true, true, true},
      {1, 0, "Recording Control", 65535, 65535, 65535, 0, 0, 0, 128, false, false, false, false},
      {1, 1, "Mic In", 41, 65535, 65535, 3, 4, 0, 128, false, false, false, true},
      {1, 2, "Surround", 50, 52, 51, 11, 12, 2, 0, true, false, false, true},
  };
  const TMixDetails* entry = audio.Mixer().LineTable.get();
  // The expected rows and the linked entries advance together, so the order of the table is
  // checked as well as its contents.
  for (const ExpectedEntry& e : expected) {
    SCOPED_TRACE(e.name);
    // Stops the test when the table is shorter than expected, before the null entry is
    // dereferenced below.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Destination, e.destination);
    EXPECT_EQ(entry->Source, e.source);
    EXPECT_EQ(entry->Name, e.name);
    EXPECT_EQ(entry->VolumeControlID, e.volume);
    EXPECT_EQ(entry->MuteControlID, e.mute);
    EXPECT_EQ(entry->PeakMeterControlID, e.peakMeter);
    EXPECT_EQ(entry->LeftVolume, e.left);
    EXPECT_EQ(entry->RightVolume, e.right);
    EXPECT_EQ(entry->MeterChannels, e.meterChannels);
    EXPECT_EQ(entry->LineFlags, e.lineFlags);
    EXPECT_EQ(entry->Muted, e.muted);
    EXPECT_EQ(entry->SingleChannel, e.singleChannel);
    EXPECT_EQ(entry->Speakers, e.speakers);
    EXPECT_EQ(entry->HasControls, e.hasControls);
    entry = entry->Next.get();
  }
  // The last Next must be null: a ninth entry would show up here.
  EXPECT_EQ(entry, nullptr);
}

// The line record's size as the system has it: its dwUser is pointer-sized on 64-bit Windows.
#ifdef _WIN64
constexpr unsigned kLineRecordSize = 172;
#else
// Four bytes less than above, exactly the difference between an 8-byte and a 4-byte dwUser, as the
// record is packed without padding.
constexpr unsigned kLineRecordSize = 168;
#endif

TEST_F(AudioTest, BuildingTheTableAsksTheMixerWithTheRecordSizesAndChannelCounts) {
  devices.AddMixer(ExampleMixer());
  TAudio& audio = CreateAudio();
  // The call log keeps handles as integers, hence the cast before comparing.
  auto handle = reinterpret_cast<std::uintptr_t>(audio.Mixer().MixerHandle);

  auto caps = Calls(MmCall::kMixerGetDevCaps);
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0].deviceId, 0u);
  EXPECT_EQ(caps[0].size, 48u);

  std::vector<std::vector<DWORD>> lines;  // flags, destination, source
  for (const auto& call : Calls(MmCall::kMixerGetLineInfo)) {
    EXPECT_EQ(call.handle, handle);
    EXPECT_EQ(call.size, kLineRecordSize);
    lines.push_back({call.flags, call.destination, call.source});
  }
  const DWORD D = MIXER_GETLINEINFOF_DESTINATION, S = MIXER_GETLINEINFOF_SOURCE;
  // The walk takes a destination, then its sources, then the next destination. Source indexes
  // asked of the mixer start at 0, while the table keeps source 0 for the destination itself: the
  // request {S, 0, 0} yields the entry (0,1), Wave.
  EXPECT_EQ(lines,
            (std::vector<std::vector<DWORD>>{
                {D, 0, 0}, {S, 0, 0}, {S, 0, 1}, {S, 0, 2}, {D, 1, 0}, {S, 1, 0}, {S, 1, 1}}));

  std::vector<DWORD> lineIds;
  for (const auto& call : Calls(MmCall::kMixerGetLineControls)) {
    EXPECT_EQ(call.size, sizeof(MIXERLINECONTROLSA));
    EXPECT_EQ(call.controlSize, 148u);
    EXPECT_EQ(call.flags, MIXER_GETLINECONTROLSF_ALL);
    lineIds.push_back(call.lineId);
  }
  // (1,0) has no controls and is not asked.
  EXPECT_EQ(lineIds, (std::vector<DWORD>{
                         SimMultimedia::DestinationLineId(0), SimMultimedia::SourceLineId(0, 0),
                         SimMultimedia::SourceLineId(0, 1), SimMultimedia::SourceLineId(0, 2),
                         SimMultimedia::SourceLineId(1, 0), SimMultimedia::SourceLineId(1, 1)}));

  // Volume and peak-meter reads ask for all of the line's channels (six on Surround), mute reads
  // for one; the bass control (5) is not read.
  std::vector<std::pair<DWORD, DWORD>> reads;
  for (const auto& call : Calls(MmCall::kMixerGetControlDetails)) {
    EXPECT_EQ(call.size, sizeof(MIXERCONTROLDETAILS));
    EXPECT_EQ(call.detailSize, 4u);
    EXPECT_EQ(call.multipleItems, 0u);
    EXPECT_EQ(call.flags, MIXER_GETCONTROLDETAILSF_VALUE);
    reads.emplace_back(call.controlId, call.channels);
  }
  // Controls 40 and 41 are both volume controls of Mic In. Both are read, and the later one stays
  // in the table, which is why the entry (1,1) shows 41.
  EXPECT_EQ(reads, (std::vector<std::pair<DWORD, DWORD>>{{1, 2},
                                                         {2, 1},
                                                         {3, 1},
                                                         {4, 2},
                                                         {10, 2},
                                                         {20, 1},
                                                         {21, 1},
                                                         {22, 1},
                                                         {30, 1},
                                                         {40, 2},
                                                         {41, 2},
                                                         {50, 6},
                                                         {51, 6},
                                                         {52, 1}}));
}

// One way for opening to go wrong: setUp prepares the devices before the component exists, and the
// rest is what must be found afterwards. mixerOpen is separate from ready because a build that
// breaks off halfway leaves Ready false but still holds the handle.
struct OpenFailureCase {
  const char* name;
  std::function<void(SimMultimedia&)> setUp;
  bool ready;
  Numbers entries;
  bool mixerOpen;
};

// A failed line-info request ends the build and keeps the entries made so far; a failed control
// listing or control read costs no entry and leaves Ready true.
TEST_F(AudioTest, EachFailureWhileOpeningLeavesWhatWasBuiltAndTheMixerIsClosedAtDestruction) {
  const Numbers kAll = {{65535, 65535}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}};
  const OpenFailureCase cases[] = {
      {"no mixer device", [](SimMultimedia&) {}, false, {}, false},
      {"mixerOpen fails",
       [](SimMultimedia& d) {
         d.AddMixer(ExampleMixer());
         d.InjectFailure(MmFailure::Call(MmCall::kMixerOpen));
       },
       false,
       {},
       false},
      {"no destinations",
       [](SimMultimedia& d) {
         // The device's own entry is made before any destination is asked for, so it is there even
         // though Ready stays false.
         d.AddMixer({"Empty", {}});
       },
       false,
       {{65535, 65535}},
       true},
      {"line info of destination 1",
       [](SimMultimedia& d) {
         d.AddMixer(ExampleMixer());
         d.InjectFailure(MmFailure::DestinationLineInfo(1));
       },
       false,
       {{65535, 65535}, {0, 0}, {0, 1}, {0, 2}, {0, 3}},
       true},
      {"line info of destination 0's source 1",
       [](SimMultimedia& d) {
         d.AddMixer(ExampleMixer());
         // Source index 1 is the table's (0,2), so (0,1) is the last entry made. Destination 1 is
         // not reached either.
         d.InjectFailure(MmFailure::SourceLineInfo(0, 1));
       },
       false,
       {{65535, 65535}, {0, 0}, {0, 1}},
       true},
      {"line controls of (0,0)",
       [](SimMultimedia& d) {
         d.AddMixer(ExampleMixer());
         d.InjectFailure(MmFailure::LineControls(SimMultimedia::DestinationLineId(0)));
       },
       true, kAll, true},
      {"reading control 1",
       [](SimMultimedia& d) {
         d.AddMixer(ExampleMixer());
         d.InjectFailure(MmFailure::GetControlDetails(1));
       },
       true, kAll, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own simulated devices, so neither injected failures nor logged calls carry
    // over to the next one.
    SimMultimedia caseDevices;
    c.setUp(caseDevices);
    platform::ScopedBackends caseBackends({&desktop, &caseDevices});
    {
      // The owner lives in an inner scope so that it frees the component while the simulated
      // devices are still installed and can record the close.
      TComponent owner;
      TAudio& audio = CreateComponent<TAudio>(owner, &memory);
      EXPECT_EQ(audio.Mixer().Ready, c.ready);
      EXPECT_EQ(NumbersOf(audio.Mixer().LineTable.get()), c.entries);
      EXPECT_EQ(caseDevices.OpenMixers().size(), c.mixerOpen ? 1u : 0u);
      EXPECT_EQ(audio.ErrorText, "");
    }
    EXPECT_TRUE(caseDevices.OpenMixers().empty());
    // An open that failed must not be followed by a close; a successful one is closed exactly
    // once, even where Ready was false.
    EXPECT_EQ(caseDevices.CallsOf(MmCall::kMixerClose).size(), c.mixerOpen ? 1u : 0u);
  }
}

TEST_F(AudioTest, AFailedListingOrReadLeavesThatLineOrControlOut) {
  devices.AddMixer(ExampleMixer());
  // Source index 1 of destination 0 is the table's (0,2), Microphone.
  devices.InjectFailure(MmFailure::LineControls(SimMultimedia::SourceLineId(0, 1)));
  devices.InjectFailure(MmFailure::GetControlDetails(1));
  TAudio& audio = CreateAudio();
  const TMixDetails& master = Entry(audio, 0, 0);
  EXPECT_EQ(master.VolumeControlID, kNoControl);
  EXPECT_EQ(master.LeftVolume, 0);
  EXPECT_EQ(master.MuteControlID, 2u);
  // Losing the volume read does not unmark the line, since its mute control was still taken in.
  EXPECT_TRUE(master.HasControls);
  const TMixDetails& microphone = Entry(audio, 0, 2);
  EXPECT_EQ(microphone.VolumeControlID, kNoControl);
  EXPECT_EQ(microphone.MuteControlID, kNoControl);
  EXPECT_EQ(microphone.PeakMeterControlID, kNoControl);
  // With no controls listed, the starting 128 is neither cleared by the mute nor raised by the
  // volume control; with them this line has 64.
  EXPECT_EQ(microphone.LineFlags, 128);
  EXPECT_FALSE(microphone.HasControls);
  EXPECT_EQ(Entry(audio, 0, 3).VolumeControlID, 30u);  // building went on
}

TEST_F(AudioTest, SingleChannelLinesAddSixtyFourPerVolumeControl) {
  platform::SimMixerLine line{"Mono",
                              MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                              1,
                              {Mute(9, 0), Volume(7, {10}), Volume(8, {20})},
                              {}};
  devices.AddMixer({"Mono Mixer", {line}});
  TAudio& audio = CreateAudio();
  const TMixDetails& entry = Entry(audio, 0, 0);
  // The second volume control replaces the first, in both the ID and the level.
  EXPECT_EQ(entry.VolumeControlID, 8u);
  EXPECT_EQ(entry.LeftVolume, 20);
  EXPECT_EQ(entry.LineFlags, 128);  // the mute clears 128, then each volume control adds 64
  EXPECT_TRUE(entry.SingleChannel);
}

TEST_F(AudioTest, MixerDeviceIdReopensOnTheNewDeviceAndKeepsReadyWhenThatFails) {
  devices.AddMixer(ExampleMixer());
  devices.AddMixer(
      {"Second", {{"Out", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, {Volume(60, {5, 6})}, {}}}});
  // The failure applies to one open, the one made at creation. Ready therefore starts out false
  // and the later open of device 1 can succeed.
  devices.InjectFailure([] {
    MmFailure first = MmFailure::Call(MmCall::kMixerOpen);
    first.times = 1;
    return first;
  }());
  TAudio& audio = CreateAudio();
  TMixerSettings& mixer = audio.Mixer();
  EXPECT_FALSE(mixer.Ready);

  devices.ClearCalls();
  // Setting the same number is no way to retry, even though the first open failed.
  audio.SetMixerDeviceID(0);  // the present value: nothing is reopened
  EXPECT_TRUE(devices.Calls().empty());

  audio.SetMixerDeviceID(1);
  EXPECT_EQ(audio.MixerDeviceID(), 1);
  EXPECT_TRUE(mixer.Ready);
  EXPECT_EQ(NumbersOf(mixer.LineTable.get()), (Numbers{{65535, 65535}, {0, 0}}));
  EXPECT_EQ(mixer.LineTable->Name, "Second");
  EXPECT_EQ(Calls(MmCall::kMixerOpen).back().deviceId, 1u);
  // Kept because the next change closes this handle, and the test must tell which one was closed.
  HMIXER second = mixer.MixerHandle;
  EXPECT_EQ(devices.OpenMixers(), std::vector<HMIXER>{second});

  // The old mixer is closed and its table dropped before the new open is tried, so a failure
  // leaves nothing open. Ready keeps its earlier true, so it does not prove that a table exists.
  audio.SetMixerDeviceID(7);  // no such device
  EXPECT_EQ(Calls(MmCall::kMixerClose).back().handle, reinterpret_cast<std::uintptr_t>(second));
  EXPECT_EQ(mixer.LineTable, nullptr);
  EXPECT_TRUE(devices.OpenMixers().empty());
  EXPECT_TRUE(mixer.Ready);
  std::uint16_t left = 1, right = 1;
  bool mute = false;
  std::uint8_t flags = 1;
  EXPECT_FALSE(mixer.GetVolume(0, 0, left, right, mute, flags));

  devices.ClearCalls();
  audio.Free();
  EXPECT_TRUE(Calls(MmCall::kMixerClose).empty());  // nothing was open
}

// Two devices where the system plays to the second: the mixer side stands for the preferred
// playback device's mixer, follows it when it changes, and stays on a device that a program
// chose.
struct PreferredDeviceTest : AudioTest {
  // The two devices differ in the master line's right volume, 30000 on device 0 and 6 on device 1,
  // so the value from Tick tells which mixer was read.
  void SetUp() override {
    devices.AddMixer(ExampleMixer());
    devices.AddMixer(
        {"Second", {{"Out", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, {Volume(60, {5, 6})}, {}}}});
  }
  // The master line's right channel as the slider reads it at a tick.
  std::uint16_t Tick(TAudio& audio) {
    std::uint16_t left = 0, right = 0;
    bool mute = false;
    std::uint8_t flags = 0;
    audio.Mixer().GetVolume(0, 0, left, right, mute, flags);
    return right;
  }
  // Counts since the last ClearCalls, not since the start of the test.
  std::size_t Opens() const { return Calls(MmCall::kMixerOpen).size(); }
  void DeviceChange(TAudio& audio) {
    // Posting merely queues the message; the window handles it once the loop is run.
    PostMessageA(audio.Mixer().MixerWindow, WM_DEVICECHANGE, 7, 0);  // DBT_DEVNODES_CHANGED
    loop.ProcessMessages();
  }
};

TEST_F(PreferredDeviceTest, ThePreferredPlaybackDevicesMixerIsOpenedAndFollowed) {
  devices.SetPreferredMixer(1);
  TAudio& audio = CreateAudio();
  TMixerSettings& mixer = audio.Mixer();
  ASSERT_TRUE(mixer.Ready);
  EXPECT_EQ(audio.MixerDeviceID(), 0);  // the property keeps its value
  EXPECT_EQ(mixer.LineTable->Name, "Second");
  ASSERT_EQ(Calls(MmCall::kMixerGetID).size(), 1u);
  // WAVE_MAPPER with the wave-out flag asks for the mixer belonging to the default playback
  // device, without naming a device number.
  EXPECT_EQ(Calls(MmCall::kMixerGetID)[0].handle, std::uintptr_t{WAVE_MAPPER});
  EXPECT_EQ(Calls(MmCall::kMixerGetID)[0].flags, MIXER_OBJECTF_WAVEOUT);
  EXPECT_EQ(Calls(MmCall::kMixerOpen).back().deviceId, 1u);
  EXPECT_EQ(Tick(audio), 6);
  EXPECT_EQ(Opens(), 1u);  // a tick on the same device opens nothing

  // The user picks the other device as the default: the next tick reads it.
  devices.SetPreferredMixer(0);
  // Changing the default reopens nothing by itself, so this is still the old handle; the tick
  // below replaces it.
  const HMIXER second = mixer.MixerHandle;
  EXPECT_EQ(Tick(audio), 30000);
  EXPECT_EQ(Calls(MmCall::kMixerClose).back().handle, reinterpret_cast<std::uintptr_t>(second));
  EXPECT_EQ(Calls(MmCall::kMixerOpen).back().deviceId, 0u);
  EXPECT_EQ(devices.OpenMixers(), std::vector<HMIXER>{mixer.MixerHandle});
  EXPECT_EQ(mixer.OpenDeviceID, 0);

  // A device came or went: the preferred device is opened again, even under the same number.
  DeviceChange(audio);
  // One open at creation, one at the tick after the default changed, and one for this device
  // change.
  EXPECT_EQ(Opens(), 3u);
  EXPECT_EQ(Calls(MmCall::kMixerOpen).back().deviceId, 0u);
  EXPECT_EQ(Tick(audio), 30000);

  // A program's choice stands: neither a changed default nor a device change moves it.
  audio.SetMixerDeviceID(1);
  EXPECT_EQ(mixer.LineTable->Name, "Second");
  // Clears the log so that the two empty checks at the end cover just what happens after the
  // program's choice.
  devices.ClearCalls();
  EXPECT_EQ(Tick(audio), 6);
  DeviceChange(audio);
  EXPECT_EQ(Tick(audio), 6);
  EXPECT_TRUE(Calls(MmCall::kMixerOpen).empty());
  EXPECT_TRUE(Calls(MmCall::kMixerGetID).empty());
}

TEST_F(PreferredDeviceTest, WithoutAPreferredDeviceDeviceZeroIsOpenedAndKept) {
  devices.SetPreferredMixer(5);  // names no device: mixerGetID fails
  TAudio& audio = CreateAudio();
  EXPECT_EQ(audio.Mixer().LineTable->Name, "Sim Audio Mixer");
  EXPECT_EQ(Tick(audio), 30000);
  DeviceChange(audio);
  // With no preferred device to be found, the device change leaves the open mixer alone, unlike in
  // the test above.
  EXPECT_EQ(Opens(), 1u);
  EXPECT_EQ(Tick(audio), 30000);
}

TEST_F(AudioTest, ADeviceChangeOpensTheMixerOfAFirstDevicePluggedInAfterTheStart) {
  TAudio& audio = CreateAudio();  // no mixer device yet
  ASSERT_FALSE(audio.Mixer().Ready);
  EXPECT_EQ(audio.Mixer().LineTable, nullptr);
  devices.AddMixer(ExampleMixer());
  // The window that receives device changes exists even though no mixer could be opened, which is
  // what makes the late start possible.
  PostMessageA(audio.Mixer().MixerWindow, WM_DEVICECHANGE, 7, 0);
  loop.ProcessMessages();
  EXPECT_TRUE(audio.Mixer().Ready);
  std::uint16_t left = 0, right = 0;
  bool mute = false;
  std::uint8_t flags = 0;
  EXPECT_TRUE(audio.Mixer().GetVolume(0, 0, left, right, mute, flags));
  EXPECT_EQ(right, 30000);
}

// Each entry owns the next through Next, so plain member destruction would nest one destructor
// call per entry and exhaust the stack on a table this long. The release has to unlink the entries
// in a loop.
TEST(MixDetailsTest, ALongTableIsReleasedWithoutRecursion) {
  auto head = std::make_unique<TMixDetails>();
  TMixDetails* last = head.get();
  for (int i = 0; i < 1000000; ++i) {
    last->Next = std::make_unique<TMixDetails>();
    last = last->Next.get();
  }
  // The reset is the actual check: a recursive release would crash the test program here.
  head.reset();
  SUCCEED();
}

}  // namespace
}  // namespace quenbrel::testing
