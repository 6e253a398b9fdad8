// The simulated multimedia devices: injected failures, the values written for a details request,
// change notifications and the wave devices' notifications.
#include "platform/sim/sim_multimedia.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "framework/message_loop.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"

namespace quenbrel::platform {
namespace {

using Posted = std::tuple<UINT, WPARAM, LPARAM>;

// The order of the members matters. The simulated desktop and devices exist before the backends
// that point to them, and the window comes last, when the backends are in place and the list its
// callback fills is built. Destruction runs the other way round, so the backends go before what
// they point to.
struct SimMultimediaTest : ::testing::Test {
  SimDesktop desktop;
  SimMultimedia devices;
  ScopedBackends backends{{&desktop, &devices}};
  MessageLoop loop;
  std::vector<Posted> posted;
  HWND window = AllocateHWnd([this](UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs when a message is dispatched, so a test must call ProcessMessages before it looks at
    // the list.
    posted.emplace_back(message, wParam, lParam);
    return 0;
  });

  void SetUp() override {
    // Mixer 0 has two destinations. "Out" is number 0, with the sources "In" and "Aux" and a
    // two-channel volume, control 7, at 100 and 200; "Rec" is number 1, with the single source
    // "Mic".
    SimMixerLine line{"Out",
                      MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                      2,
                      {{7, MIXERCONTROL_CONTROLTYPE_VOLUME, {100, 200}, "Volume"}},
                      {}};
    line.sources = {{"In", 0, 1, {}, {}}, {"Aux", 0, 1, {}, {}}};
    devices.AddMixer({"Mixer", {line, {"Rec", 0, 2, {}, {{"Mic", 0, 1, {}, {}}}}}});
  }

  // The window is passed whatever the flags say; with CALLBACK_NULL the handle works but brings no
  // notifications.
  HMIXER Open(DWORD flags = CALLBACK_WINDOW) {
    HMIXER mixer = nullptr;
    EXPECT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(window), 0, flags),
              MMSYSERR_NOERROR);
    return mixer;
  }
  // Only the result code matters to the callers; the line's data are dropped. For a destination
  // request the source number plays no part.
  static MMRESULT LineInfo(HMIXER mixer, DWORD flags, DWORD destination, DWORD source) {
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwDestination = destination;
    line.dwSource = source;
    return mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, flags);
  }
};

TEST_F(SimMultimediaTest, AFailureHitsOnlyTheCallsWhoseArgumentsMatch) {
  HMIXER mixer = Open();
  MmFailure once = MmFailure::SourceLineInfo(0, 1);
  // Limits the failure to one hit. Both changes are made before the failure is handed over below.
  once.times = 1;
  once.result = MIXERR_INVALLINE;
  devices.InjectFailure(MmFailure::DestinationLineInfo(1));
  devices.InjectFailure(once);

  EXPECT_EQ(LineInfo(mixer, MIXER_GETLINEINFOF_DESTINATION, 0, 0), MMSYSERR_NOERROR);
  // No result was set for this failure, so the general error is returned.
  EXPECT_EQ(LineInfo(mixer, MIXER_GETLINEINFOF_DESTINATION, 1, 0), MMSYSERR_ERROR);
  EXPECT_EQ(LineInfo(mixer, MIXER_GETLINEINFOF_SOURCE, 1, 0),
            MMSYSERR_NOERROR);  // a source line of destination 1
  EXPECT_EQ(LineInfo(mixer, MIXER_GETLINEINFOF_SOURCE, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(LineInfo(mixer, MIXER_GETLINEINFOF_SOURCE, 0, 1), MIXERR_INVALLINE);
  EXPECT_EQ(LineInfo(mixer, MIXER_GETLINEINFOF_SOURCE, 0, 1), MMSYSERR_NOERROR);  // once only

  auto calls = devices.CallsOf(MmCall::kMixerGetLineInfo);
  // Failed calls are recorded along with successful ones, in call order: index 1 is the refused
  // destination, index 4 the refused source. Opening the mixer is a call of another kind and is
  // not counted.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[1].result, MMSYSERR_ERROR);
  EXPECT_EQ(calls[4].result, MIXERR_INVALLINE);
  EXPECT_EQ(calls[4].destination, 0u);
  EXPECT_EQ(calls[4].source, 1u);
}

TEST_F(SimMultimediaTest, ADetailsReadWritesExactlyTheChannelsAskedFor) {
  HMIXER mixer = Open();
  auto* object = reinterpret_cast<HMIXEROBJ>(mixer);
  // Marker values that differ from the control's 100 and 200, so an element written beyond the
  // channels asked for shows up.
  DWORD values[3] = {0xAAAA, 0xBBBB, 0xCCCC};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = 7;
  details.cbDetails = sizeof(DWORD);
  details.paDetails = values;

  details.cChannels = 1;
  EXPECT_EQ(mixerGetControlDetailsA(object, &details, MIXER_GETCONTROLDETAILSF_VALUE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 100u);
  EXPECT_EQ(values[1], 0xBBBBu);
  details.cChannels = 2;
  EXPECT_EQ(mixerGetControlDetailsA(object, &details, MIXER_GETCONTROLDETAILSF_VALUE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(values[1], 200u);
  EXPECT_EQ(values[2], 0xCCCCu);
  // The array has room for three values, so the refusal comes from the control's two channels.
  details.cChannels = 3;  // more than the control has
  EXPECT_EQ(mixerGetControlDetailsA(object, &details, MIXER_GETCONTROLDETAILSF_VALUE),
            MMSYSERR_INVALPARAM);
  // Back to a valid count, so that only the unknown control can be the cause of the next error.
  details.cChannels = 1;
  details.dwControlID = 65535;
  EXPECT_EQ(mixerGetControlDetailsA(object, &details, MIXER_GETCONTROLDETAILSF_VALUE),
            MIXERR_INVALCONTROL);
}

TEST_F(SimMultimediaTest, ChangedControlsArePostedToTheCallbackWindowOfEachOpenHandle) {
  HMIXER withWindow = Open();
  HMIXER without = Open(CALLBACK_NULL);
  DWORD value = 300;
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = 7;
  details.cChannels = 1;
  details.cbDetails = sizeof(DWORD);
  details.paDetails = &value;
  // Set through the handle without a window, yet the notice goes to the other handle's window: it
  // follows the mixer, not the handle that made the change.
  EXPECT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(without), &details, 0),
            MMSYSERR_NOERROR);
  EXPECT_EQ(devices.ControlValues(0, 7), (std::vector<DWORD>{300, 300}));  // one value sets both
  // Repeats the values already held, and so posts nothing.
  EXPECT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(without), &details, 0),
            MMSYSERR_NOERROR);
  devices.ChangeControl(0, 7, {1, 2});
  loop.ProcessMessages();
  auto handle = reinterpret_cast<WPARAM>(withWindow);
  // Three changes were asked for but two messages arrive, one for the first set and one for
  // ChangeControl. Each carries the mixer handle and the control's number.
  EXPECT_EQ(posted, (std::vector<Posted>{{MM_MIXM_CONTROL_CHANGE, handle, 7},
                                         {MM_MIXM_CONTROL_CHANGE, handle, 7}}));

  EXPECT_EQ(mixerClose(withWindow), MMSYSERR_NOERROR);
  // A closed handle is no longer valid, and closing it twice leaves the other handle open.
  EXPECT_EQ(mixerClose(withWindow), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(devices.OpenMixers(), std::vector<HMIXER>{without});
}

TEST_F(SimMultimediaTest, AWaveDeviceReportsOpenReturnedBlocksAndClose) {
  // No input device and one output device; the last check of this test relies on the missing
  // input.
  devices.SetWaveDevices(0, 1);
  devices.SetErrorText(WAVERR_UNPREPARED, "Header not prepared");
  // One channel of 8 bits at 11025 samples a second: each block is 1 byte, hence also 11025 bytes
  // a second.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
  HWAVEOUT wave = nullptr;
  ASSERT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(window), 0,
                        CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  char data[4] = {};
  WAVEHDR header{};
  header.lpData = data;
  header.dwBufferLength = sizeof data;
  MMRESULT unprepared = waveOutWrite(wave, &header, sizeof header);
  EXPECT_EQ(unprepared, WAVERR_UNPREPARED);
  // Shorter than the message on purpose: 7 characters, "Header " with its space, and the closing
  // zero.
  char text[8];
  waveOutGetErrorTextA(unprepared, text, sizeof text);
  EXPECT_STREQ(text, "Header ");
  EXPECT_EQ(waveOutPrepareHeader(wave, &header, sizeof header), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(wave, &header, sizeof header), MMSYSERR_NOERROR);
  // The block written above is still with the device, so closing is refused until the reset hands
  // it back. Header and data must stay in place until then.
  EXPECT_EQ(waveOutClose(wave), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutReset(wave), MMSYSERR_NOERROR);
  EXPECT_NE(header.dwFlags & WHDR_DONE, 0u);
  // Must follow the reset, because a block still queued cannot be unprepared.
  EXPECT_EQ(waveOutUnprepareHeader(wave, &header, sizeof header), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(wave), MMSYSERR_NOERROR);
  loop.ProcessMessages();
  auto handle = reinterpret_cast<WPARAM>(wave);
  // The refused write and the refused close leave no message, so there is just one of each kind,
  // in the order open, done, close. The done message names the returned block by its header's
  // address.
  EXPECT_EQ(posted, (std::vector<Posted>{{MM_WOM_OPEN, handle, 0},
                                         {MM_WOM_DONE, handle, reinterpret_cast<LPARAM>(&header)},
                                         {MM_WOM_CLOSE, handle, 0}}));
  HWAVEIN input = nullptr;
  EXPECT_EQ(waveInOpen(&input, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
}

}  // namespace
}  // namespace quenbrel::platform
