// The mixer side's volume and mute access (GetVolume, SetVolume) and its change notification
// (MixerWndProc), on the example device.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "audio/audio.h"
#include "audio_fixture.h"

namespace quenbrel::testing {
namespace {

using platform::MmCall;
using platform::MmFailure;

struct VolumeTest : AudioTest {
  TAudio* audio = nullptr;

  // The mixer is added first so that the audio object finds it when it is created. ErrorText gets
  // a marker text, which shows afterwards whether a call replaced it, and the calls made during
  // creation are cleared so that a test sees only its own.
  void SetUp() override {
    devices.AddMixer(ExampleMixer());
    audio = &CreateAudio();
    ASSERT_TRUE(audio->Mixer().Ready);
    audio->ErrorText = "earlier";
    devices.ClearCalls();
  }

  // A raw notification reports the mixer handle in a 16-bit parameter, so only its low word
  // arrives; a message parameter of 0x12340007 reaches the handler as 7.
  std::uint16_t HandleLowWord() const {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(audio->Mixer().MixerHandle) &
                                      0xFFFF);
  }
};

// Outputs start with values that no case expects as a reading, so one that was left alone can be
// told from one that was set to 0.
constexpr std::uint16_t kUntouched = 0xBEEF;
constexpr std::uint8_t kUntouchedFlags = 0xEE;

struct GetCase {
  const char* name;
  std::function<void(platform::SimMultimedia&)> setUp;
  std::uint16_t destination, source;
  bool result;
  const char* errorText;
  std::uint16_t left, right;
  bool mute;
  std::uint8_t flags;
};

// The rows together fix the order of the writes: flags, then the volume, then the mute. A failed
// volume read leaves flags at 0 but both channels at kUntouched, a failed mute read keeps 40000
// and 30000, and unknown line numbers change neither the outputs nor the error text.
TEST_F(VolumeTest, GetVolumeReadsTheMixerNowAndWritesOnlyWhatItGotBeforeAFailure) {
  auto nothing = [](platform::SimMultimedia&) {};
  const GetCase cases[] = {
      {"two channels", nothing, 0, 0, true, "earlier", 40000, 30000, true, 0},
      {"one channel: Right copies Left", nothing, 0, 2, true, "earlier", 500, 500, false, 64},
      {"six channels: the first two", nothing, 1, 2, true, "earlier", 11, 12, true, 0},
      {"values read back are cut to 16 bits",
       [](platform::SimMultimedia& d) {
         d.ChangeControl(0, 1, {0x12345, 0x1FFFF});
       },
       0, 0, true, "earlier", 0x2345, 0xFFFF, true, 0},
      {"no mute control: the mixer refuses 65535", nothing, 0, 1, false,
       "Mute GetControlError in Mixer", 100, 200, false, 128},
      {"the device entry has no volume control", nothing, 65535, 65535, false,
       "Volume GetControlError in Mixer", kUntouched, kUntouched, false, 0},
      {"no entry with these numbers", nothing, 9, 9, false, "earlier", kUntouched, kUntouched,
       false, kUntouchedFlags},
      {"the volume read fails",
       [](platform::SimMultimedia& d) { d.InjectFailure(MmFailure::GetControlDetails(1)); }, 0, 0,
       false, "Volume GetControlError in Mixer", kUntouched, kUntouched, false, 0},
      {"the mute read fails",
       [](platform::SimMultimedia& d) { d.InjectFailure(MmFailure::GetControlDetails(2)); }, 0, 0,
       false, "Mute GetControlError in Mixer", 40000, 30000, false, 0},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the failures injected by the row before. The number given to GetControlDetails picks
    // the read that fails: 1 is the volume, 2 the mute read after it.
    devices.ClearFailures();
    // Control 1 is the volume of line (0,0). It is put back before setUp runs, because the 16-bit
    // row replaces its values.
    devices.ChangeControl(0, 1, {40000, 30000});
    c.setUp(devices);
    audio->ErrorText = "earlier";
    std::uint16_t left = kUntouched, right = kUntouched;
    bool mute = false;
    std::uint8_t flags = kUntouchedFlags;
    EXPECT_EQ(audio->Mixer().GetVolume(c.destination, c.source, left, right, mute, flags),
              c.result);
    EXPECT_EQ(audio->ErrorText, c.errorText);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(mute, c.mute);
    EXPECT_EQ(flags, c.flags);
  }
}

TEST_F(VolumeTest, GetVolumeAsksOneChannelOnASingleChannelLineAndEveryChannelOtherwise) {
  std::uint16_t left = 0, right = 0;
  bool mute = false;
  std::uint8_t flags = 0;
  audio->Mixer().GetVolume(0, 2, left, right, mute, flags);
  audio->Mixer().GetVolume(1, 2, left, right, mute, flags);
  std::vector<std::pair<DWORD, DWORD>> reads;
  for (const auto& call : Calls(MmCall::kMixerGetControlDetails))
    reads.emplace_back(call.controlId, call.channels);
  // Controls 20 and 21 are the volume and mute of line (0,2), 50 and 52 those of (1,2). The volume
  // of six channels is asked for all 6 although two values are returned, since the mixer API takes
  // either 1 or the line's full channel count.
  EXPECT_EQ(reads, (std::vector<std::pair<DWORD, DWORD>>{{20, 1}, {21, 1}, {50, 6}, {52, 1}}));
}

TEST_F(VolumeTest, OneVariableForBothChannelsReceivesTheRightChannel) {
  std::uint16_t both = 0;
  bool mute = false;
  std::uint8_t flags = 0;
  // Both references name one variable, so the later write wins: Left puts 40000 there and Right
  // replaces it with 30000.
  EXPECT_TRUE(audio->Mixer().GetVolume(0, 0, both, both, mute, flags));
  EXPECT_EQ(both, 30000);
}

struct SetCall {
  DWORD controlId;
  DWORD channels;
  std::vector<DWORD> values;
  friend bool operator==(const SetCall&, const SetCall&) = default;
};

std::ostream& operator<<(std::ostream& out, const SetCall& call) {
  out << "{" << call.controlId << ", " << call.channels << ",";
  for (DWORD value : call.values) out << " " << value;
  return out << "}";
}

// The expected writes are in order and include one that fails, because the device records the
// attempt.
struct SetCase {
  const char* name;
  std::function<void(platform::SimMultimedia&)> setUp;
  std::uint16_t destination, source, left, right;
  bool mute;
  bool result;
  const char* errorText;
  std::vector<SetCall> calls;
};

// A line without one of the controls skips that write and still succeeds, whereas GetVolume fails
// there. On six channels, Left 300 and Right 100 give 300 to the other four. A failed volume write
// ends the call before the mute is tried.
TEST_F(VolumeTest, SetVolumeWritesTheVolumeThenTheMuteAndStopsAtTheFirstFailure) {
  auto nothing = [](platform::SimMultimedia&) {};
  const SetCase cases[] = {
      {"two channels",
       nothing,
       0,
       0,
       65535,
       0,
       false,
       true,
       "earlier",
       {{1, 2, {65535, 0}}, {2, 1, {0}}}},
      {"one channel: only Left",
       nothing,
       0,
       2,
       300,
       400,
       true,
       true,
       "earlier",
       {{20, 1, {300}}, {21, 1, {1}}}},
      {"six channels: the further four follow the louder of Left and Right",
       nothing,
       1,
       2,
       300,
       100,
       false,
       true,
       "earlier",
       {{50, 6, {300, 100, 300, 300, 300, 300}}, {52, 1, {0}}}},
      {"no mute control", nothing, 0, 1, 7, 8, true, true, "earlier", {{10, 2, {7, 8}}}},
      {"neither control", nothing, 1, 0, 7, 8, true, true, "earlier", {}},
      {"the device entry", nothing, 65535, 65535, 7, 8, true, true, "earlier", {}},
      {"no entry with these numbers", nothing, 9, 9, 7, 8, true, false, "earlier", {}},
      {"the volume write fails",
       [](platform::SimMultimedia& d) { d.InjectFailure(MmFailure::SetControlDetails(1)); },
       0,
       0,
       7,
       8,
       true,
       false,
       "Volume SetControlError in Mixer",
       {{1, 2, {7, 8}}}},
      {"the mute write fails",
       [](platform::SimMultimedia& d) { d.InjectFailure(MmFailure::SetControlDetails(2)); },
       0,
       0,
       7,
       8,
       true,
       false,
       "Mute SetControlError in Mixer",
       {{1, 2, {7, 8}}, {2, 1, {1}}}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    devices.ClearFailures();
    c.setUp(devices);
    devices.ClearCalls();
    audio->ErrorText = "earlier";
    EXPECT_EQ(audio->Mixer().SetVolume(c.destination, c.source, c.left, c.right, c.mute), c.result);
    EXPECT_EQ(audio->ErrorText, c.errorText);
    std::vector<SetCall> calls;
    for (const auto& call : Calls(MmCall::kMixerSetControlDetails)) {
      EXPECT_EQ(call.size, sizeof(MIXERCONTROLDETAILS));
      // Volume and mute both travel as one 4-byte value per channel.
      EXPECT_EQ(call.detailSize, 4u);
      EXPECT_EQ(call.flags, MIXER_SETCONTROLDETAILSF_VALUE);
      calls.push_back({call.controlId, call.channels, call.values});
    }
    EXPECT_EQ(calls, c.calls);
  }
  // The volume reached the mixer before the mute write failed, and a later success keeps the
  // message.
  EXPECT_EQ(devices.ControlValues(0, 1), (std::vector<DWORD>{7, 8}));
  devices.ClearFailures();
  // The call succeeds and yet leaves the old ErrorText, so the return value, not the text, tells
  // whether it worked.
  EXPECT_TRUE(audio->Mixer().SetVolume(0, 0, 1, 1, false));
  EXPECT_EQ(audio->ErrorText, "Mute SetControlError in Mixer");
}

TEST_F(AudioTest, WhileNotReadyNeitherAccessTouchesTheMixerTheOutputsOrTheErrorText) {
  devices.AddMixer(ExampleMixer());
  // The failure has to be in place before the audio object is created, so this test builds on
  // AudioTest and not on VolumeTest, whose SetUp demands a ready mixer.
  devices.InjectFailure(MmFailure::DestinationLineInfo(1));
  TAudio& audio = CreateAudio();
  ASSERT_FALSE(audio.Mixer().Ready);
  // Line (0,0) is in the table, so the refusals below come from Ready being false and not from a
  // failed lookup.
  ASSERT_NE(FindMixDetails(audio.Mixer().LineTable.get(), 0, 0), nullptr);
  audio.ErrorText = "earlier";
  devices.ClearCalls();
  std::uint16_t left = kUntouched, right = kUntouched;
  bool mute = true;
  std::uint8_t flags = kUntouchedFlags;
  EXPECT_FALSE(audio.Mixer().GetVolume(0, 0, left, right, mute, flags));
  EXPECT_FALSE(audio.Mixer().SetVolume(0, 0, 1, 1, false));
  EXPECT_EQ(std::tie(left, right, mute, flags),
            std::make_tuple(kUntouched, kUntouched, true, kUntouchedFlags));
  EXPECT_EQ(audio.ErrorText, "earlier");
  EXPECT_TRUE(devices.Calls().empty());

  // The open mixer still reports changes, and they are ignored.
  int raised = 0;
  audio.OnMixerChange = [&](TPersistent*, std::uint16_t, std::uint16_t) { ++raised; };
  devices.ChangeControl(0, 1, {1, 1});
  // Notifications arrive as window messages, so nothing could be raised before the loop runs.
  loop.ProcessMessages();
  EXPECT_EQ(raised, 0);
}

using Raise = std::tuple<TPersistent*, int, int>;

struct ChangeTest : VolumeTest {
  std::vector<Raise> raised;
  // The base SetUp has to come first, because it creates the audio object whose handler is
  // assigned here.
  void SetUp() override {
    VolumeTest::SetUp();
    audio->OnMixerChange = [this](TPersistent* sender, std::uint16_t destination,
                                  std::uint16_t source) {
      raised.emplace_back(sender, destination, source);
    };
  }
  TPersistent* Mixer() { return &audio->Mixer(); }
};

TEST_F(ChangeTest, AChangeOfALinesVolumeOrMuteIsRaisedRawAndThenWithTheLinesNumbers) {
  devices.ChangeControl(0, 1, {5, 5});  // (0,0)'s volume
  devices.ChangeControl(0, 52, {0});    // (1,2)'s mute
  loop.ProcessMessages();
  // Each change gives two raises through the same handler: first the handle's low word with the
  // control identifier, then the destination and source of the line that owns the control.
  EXPECT_EQ(raised, (std::vector<Raise>{{Mixer(), HandleLowWord(), 1},
                                        {Mixer(), 0, 0},
                                        {Mixer(), HandleLowWord(), 52},
                                        {Mixer(), 1, 2}}));
  EXPECT_EQ(audio->ErrorText, "earlier");
  // The table still holds 40000 while the device has 5; a handler that needs the new level has to
  // read it with GetVolume.
  EXPECT_EQ(FindMixDetails(audio->Mixer().LineTable.get(), 0, 0)->LeftVolume,
            40000);  // not refreshed
}

TEST_F(ChangeTest, OtherControlsAndTheSentinelAreRaisedOnceOnly) {
  devices.ChangeControl(0, 4, {3, 3});  // a peak meter
  PostMessageA(audio->Mixer().MixerWindow, MM_MIXM_CONTROL_CHANGE, 0x12340007, 65535);
  PostMessageA(audio->Mixer().MixerWindow, MM_MIXM_LINE_CHANGE, 0, 1);
  loop.ProcessMessages();
  // Control 4 is no line's volume or mute, so it gets no second raise; 65535 gets none either, and
  // the line-change message raises nothing.
  EXPECT_EQ(raised, (std::vector<Raise>{{Mixer(), HandleLowWord(), 4}, {Mixer(), 7, 65535}}));
}

TEST_F(ChangeTest, OnlyTheFirstEntryWithTheIdentifierIsReported) {
  // (0,2)'s mute and (0,3)'s volume carry the same identifier here.
  audio->Mixer().LineTable->Next->Next->Next->Next->VolumeControlID = 21;
  PostMessageA(audio->Mixer().MixerWindow, MM_MIXM_CONTROL_CHANGE, 0, 21);
  loop.ProcessMessages();
  // The search stops at line (0,2), which comes before (0,3) in the table, so a single pair of
  // numbers follows the raw raise.
  EXPECT_EQ(raised, (std::vector<Raise>{{Mixer(), 0, 21}, {Mixer(), 0, 2}}));
}

TEST_F(ChangeTest, AHandlerThatUnassignsItselfIsNotRaisedAgain) {
  audio->OnMixerChange = [this](TPersistent* sender, std::uint16_t destination,
                                std::uint16_t source) {
    raised.emplace_back(sender, destination, source);
    // This runs during the raw raise, so the handler has to be looked at again before the raise
    // with the line's numbers.
    audio->OnMixerChange = nullptr;
  };
  devices.ChangeControl(0, 1, {5, 5});
  loop.ProcessMessages();
  EXPECT_EQ(raised, (std::vector<Raise>{{Mixer(), HandleLowWord(), 1}}));
}

}  // namespace
}  // namespace quenbrel::testing
