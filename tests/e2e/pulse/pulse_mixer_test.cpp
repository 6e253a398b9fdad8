// The pulse backend's mixer against a real server: the private daemon that run-with-server.sh
// starts (PULSE_SERVER), whose default sink is the null sink "quenbrel_null", and, for the
// tests that stop or kill a server, a daemon of the test's own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends.h"
#include "platform/multimedia.h"
#include "platform/pulse/pulse_multimedia.h"
#include "platform/pulse/volume_mapping.h"
#include "pulse_test_support.h"

namespace quenbrel::test {
namespace {

using namespace std::chrono_literals;
using platform::pulse::MixerVolumeFromServer;
using platform::pulse::ServerVolumeFromMixer;

constexpr char kSink[] = "quenbrel_null";
constexpr auto kEventTimeout = 5s;  // for anything the server or another process must do first
const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x51});

HMIXEROBJ Obj(HMIXER mixer) { return reinterpret_cast<HMIXEROBJ>(mixer); }

MMRESULT GetLine(HMIXER mixer, DWORD destination, std::optional<DWORD> source, MIXERLINEA& line) {
  line = {};
  line.cbStruct = sizeof line;
  line.dwDestination = destination;
  line.dwSource = source.value_or(0);
  return mixerGetLineInfoA(Obj(mixer), &line,
                           source ? MIXER_GETLINEINFOF_SOURCE : MIXER_GETLINEINFOF_DESTINATION);
}

struct LineControls {
  DWORD volume = 65535;
  DWORD mute = 65535;
  std::vector<MIXERCONTROLA> all;
};

MMRESULT GetControls(HMIXER mixer, const MIXERLINEA& line, LineControls& controls) {
  controls = {};
  controls.all.resize(line.cControls);
  MIXERLINECONTROLSA request{};
  request.cbStruct = sizeof request;
  request.dwLineID = line.dwLineID;
  request.cControls = line.cControls;
  request.cbmxctrl = sizeof(MIXERCONTROLA);
  request.pamxctrl = controls.all.data();
  const MMRESULT result = mixerGetLineControlsA(Obj(mixer), &request, MIXER_GETLINECONTROLSF_ALL);
  for (const MIXERCONTROLA& control : controls.all) {
    if (control.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
      controls.volume = control.dwControlID;
    if (control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE) controls.mute = control.dwControlID;
  }
  return result;
}

MIXERCONTROLDETAILS Details(DWORD control, std::vector<DWORD>& values) {
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = control;
  details.cChannels = static_cast<DWORD>(values.size());
  details.cbDetails = sizeof(DWORD);
  details.paDetails = values.data();
  return details;
}

MMRESULT Read(HMIXER mixer, DWORD control, DWORD channels, std::vector<DWORD>& values) {
  values.assign(channels, 0xDEADBEEF);
  MIXERCONTROLDETAILS details = Details(control, values);
  return mixerGetControlDetailsA(Obj(mixer), &details, MIXER_GETCONTROLDETAILSF_VALUE);
}

// The values read, or an empty list when the read failed.
std::vector<DWORD> Read(HMIXER mixer, DWORD control, DWORD channels) {
  std::vector<DWORD> values;
  if (Read(mixer, control, channels, values) != MMSYSERR_NOERROR) values.clear();
  return values;
}

MMRESULT Write(HMIXER mixer, DWORD control, std::vector<DWORD> values) {
  MIXERCONTROLDETAILS details = Details(control, values);
  return mixerSetControlDetails(Obj(mixer), &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

// pactl against the test's own server where there is one, else against PULSE_SERVER's.
std::string Pactl(const std::string& arguments, const PrivateServer* server) {
  return server != nullptr ? server->Pactl(arguments) : "pactl " + arguments;
}

// The raw per-channel volumes that pactl reports for a sink, in channel order.
std::vector<std::uint32_t> ServerVolumes(const std::string& sink,
                                         const PrivateServer* server = nullptr) {
  const std::string output =
      RunShell(Pactl("get-sink-volume " + sink + " 2>/dev/null", server)).output;
  std::vector<std::uint32_t> volumes;
  const std::regex channel(R"(([a-z-]+): (\d+) /)");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), channel);
       it != std::sregex_iterator(); ++it) {
    volumes.push_back(static_cast<std::uint32_t>(std::stoul((*it)[2].str())));
  }
  return volumes;
}

std::string ServerMute(const std::string& sink, const PrivateServer* server = nullptr) {
  return RunShell(Pactl("get-sink-mute " + sink + " 2>/dev/null", server)).output;
}

// A module loaded with pactl for the length of a test.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& arguments) {
    const CommandResult result = RunShell("pactl load-module " + arguments);
    if (result.status == 0) index_ = std::stoi(result.output);
  }
  ~LoadedModule() { Unload(); }
  bool Loaded() const { return index_ >= 0; }
  void Unload() {
    if (index_ >= 0) RunShell("pactl unload-module " + std::to_string(index_));
    index_ = -1;
  }

 private:
  int index_ = -1;
};

// The backend installed together with a recording windowing backend, as a program installs
// its backends; ends the backend (and its thread) before the backends are put back.
// Another client of the server, with a mixer of its own: what it writes is a change made
// elsewhere. Opened on the same server state, it numbers the controls alike.
class OtherClient {
 public:
  OtherClient()
      : multimedia_(platform::CreatePulseMultimedia({.server = std::getenv("PULSE_SERVER")})) {
    EXPECT_EQ(multimedia_->MixerOpen(&mixer_, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  }
  ~OtherClient() { EXPECT_EQ(multimedia_->MixerClose(mixer_), MMSYSERR_NOERROR); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  MMRESULT Write(DWORD control, std::vector<DWORD> values) {
    MIXERCONTROLDETAILS details = Details(control, values);
    return multimedia_->MixerSetControlDetails(Obj(mixer_), &details,
                                               MIXER_SETCONTROLDETAILSF_VALUE);
  }
  // The values as this client's mixer knows them, or an empty list when the read failed.
  std::vector<DWORD> Read(DWORD control, DWORD channels) {
    std::vector<DWORD> values(channels);
    MIXERCONTROLDETAILS details = Details(control, values);
    if (multimedia_->MixerGetControlDetails(Obj(mixer_), &details,
                                            MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
      values.clear();
    return values;
  }

 private:
  std::unique_ptr<platform::Multimedia> multimedia_;
  HMIXER mixer_ = nullptr;
};

class InstalledPulse {
 public:
  explicit InstalledPulse(platform::PulseOptions options)
      : multimedia_(platform::CreatePulseMultimedia(std::move(options))),
        backends_(std::make_unique<platform::ScopedBackends>(
            platform::Backends{&windowing_, multimedia_.get()})) {}
  ~InstalledPulse() {
    for (HMIXER mixer : opened_) mixerClose(mixer);
    multimedia_.reset();
    backends_.reset();
  }

  RecordingWindowing& Windowing() { return windowing_; }
  platform::Multimedia& Multimedia() { return *multimedia_; }

  MMRESULT Open(HMIXER& mixer) {
    mixer = nullptr;
    const MMRESULT result =
        mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(kWindow), 0, CALLBACK_WINDOW);
    if (result == MMSYSERR_NOERROR) opened_.push_back(mixer);
    return result;
  }

  bool WaitForMessage(UINT message, HMIXER mixer, DWORD id,
                      std::chrono::milliseconds timeout = kEventTimeout) {
    return windowing_.WaitFor(
        [&](const platform::Message& posted) {
          return posted.window == kWindow && posted.message == message &&
                 posted.wParam == reinterpret_cast<WPARAM>(mixer) &&
                 posted.lParam == static_cast<LPARAM>(id);
        },
        timeout);
  }

 private:
  RecordingWindowing windowing_;
  std::unique_ptr<platform::Multimedia> multimedia_;
  std::unique_ptr<platform::ScopedBackends> backends_;
  std::vector<HMIXER> opened_;
};

// The connection's attempts as the backend tells them, from its own thread.
class ConnectionEvents {
 public:
  std::function<void(platform::PulseConnectionEvent)> Recorder() {
    return [this](platform::PulseConnectionEvent event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    };
  }
  std::vector<platform::PulseConnectionEvent> Seen() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<platform::PulseConnectionEvent> events_;
};

// The one device is there without a server: its lines are described, its controls fail.
TEST(PulseWithoutServer, HasOneDeviceWhoseControlsFail) {
  InstalledPulse pulse({.server = "unix:/nonexistent/quenbrel/native"});
  EXPECT_EQ(mixerGetNumDevs(), 1U);
  MIXERCAPSA caps{};
  ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.cDestinations, 1U);
  HMIXER mixer = nullptr;
  ASSERT_EQ(pulse.Open(mixer), MMSYSERR_NOERROR);
  MIXERLINEA destination{};
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, destination), MMSYSERR_NOERROR);
  EXPECT_EQ(destination.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  EXPECT_EQ(destination.fdwLine & MIXERLINE_LINEF_ACTIVE, 0U);
  LineControls controls;
  ASSERT_EQ(GetControls(mixer, destination, controls), MMSYSERR_NOERROR);
  // Until a server comes each control's first read is a silent line (so a caller that lists only
  // the controls it can read keeps them); later reads fail, as without a server (so the silence
  // is never taken for the sound card's volume), and writes fail.
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{0, 0}));
  EXPECT_EQ(Read(mixer, controls.mute, 1), (std::vector<DWORD>{0}));
  std::vector<DWORD> values;
  EXPECT_EQ(Read(mixer, controls.volume, 2, values), MMSYSERR_NODRIVER);
  EXPECT_EQ(Read(mixer, controls.mute, 1, values), MMSYSERR_NODRIVER);
  EXPECT_EQ(Write(mixer, controls.volume, {1000, 1000}), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveInGetNumDevs(), 0U);
  EXPECT_EQ(waveOutGetNumDevs(), 0U);
  HWAVEOUT wave = nullptr;
  WAVEFORMATEX format{};
  EXPECT_EQ(waveOutOpen(&wave, 0, &format, 0, 0, 0), MMSYSERR_NODRIVER);
  MIXERLINEA line{};
  EXPECT_EQ(GetLine(reinterpret_cast<HMIXER>(std::uintptr_t{999}), 0, std::nullopt, line),
            MMSYSERR_INVALHANDLE);
}

class PulseMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("PULSE_SERVER");
    if (server == nullptr) {
      GTEST_SKIP() << "needs the private server that run-with-server.sh starts (ctest does)";
    }
    ASSERT_EQ(
        RunShell(std::string("pactl set-default-sink ") + kSink + " && pactl set-sink-volume " +
                 kSink + " 65536 && pactl set-sink-mute " + kSink + " 0")
            .status,
        0);
    pulse_.emplace(platform::PulseOptions{.server = server});
  }
  void TearDown() override { pulse_.reset(); }

  HMIXER OpenMixer() {
    HMIXER mixer = nullptr;
    EXPECT_EQ(pulse_->Open(mixer), MMSYSERR_NOERROR);
    return mixer;
  }
  LineControls DestinationControls(HMIXER mixer, DWORD destination) {
    MIXERLINEA line{};
    EXPECT_EQ(GetLine(mixer, destination, std::nullopt, line), MMSYSERR_NOERROR);
    LineControls controls;
    EXPECT_EQ(GetControls(mixer, line, controls), MMSYSERR_NOERROR);
    return controls;
  }

  std::optional<InstalledPulse> pulse_;
};

TEST_F(PulseMixerTest, DefaultSinkComesFirstThenTheOtherSinksThenTheSources) {
  LoadedModule other(
      "module-null-sink sink_name=quenbrel_other sink_properties=device.description=Other");
  LoadedModule microphone("module-null-source source_name=quenbrel_mic");
  ASSERT_TRUE(other.Loaded() && microphone.Loaded());
  // The default sink leads even where its index is higher than another sink's.
  ASSERT_EQ(RunShell("pactl set-default-sink quenbrel_other").status, 0);

  ASSERT_EQ(mixerGetNumDevs(), 1U);
  MIXERCAPSA caps{};
  ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "pulseaudio");  // the server's name
  EXPECT_EQ(caps.cDestinations, 3U);         // two sinks and the source; monitors left out
  EXPECT_EQ(waveOutGetNumDevs(), 2U);
  EXPECT_EQ(waveInGetNumDevs(), 3U);  // wave-in devices count the sinks' monitors too

  const HMIXER mixer = OpenMixer();
  struct Expected {
    const char* name;
    DWORD componentType;
  };
  const Expected expected[] = {{"Other", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS},
                               {"Null", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS},
                               {"", MIXERLINE_COMPONENTTYPE_DST_WAVEIN}};
  std::vector<DWORD> ids;
  for (DWORD d = 0; d < 3; ++d) {
    MIXERLINEA line{};
    ASSERT_EQ(GetLine(mixer, d, std::nullopt, line), MMSYSERR_NOERROR) << d;
    if (*expected[d].name != '\0') {
      EXPECT_STREQ(line.szName, expected[d].name) << d;
    }
    EXPECT_EQ(line.dwComponentType, expected[d].componentType) << d;
    EXPECT_EQ(line.dwDestination, d);
    EXPECT_EQ(line.cChannels, 2U) << d;
    EXPECT_EQ(line.cConnections, 0U) << d;
    EXPECT_EQ(line.fdwLine, MIXERLINE_LINEF_ACTIVE) << d;
    LineControls controls;
    ASSERT_EQ(GetControls(mixer, line, controls), MMSYSERR_NOERROR) << d;
    ASSERT_EQ(controls.all.size(), 2U) << d;
    ids.push_back(controls.volume);
    ids.push_back(controls.mute);
  }
  MIXERLINEA beyond{};
  EXPECT_EQ(GetLine(mixer, 3, std::nullopt, beyond), MIXERR_INVALLINE);
  EXPECT_EQ(GetLine(mixer, 0, 0, beyond), MIXERR_INVALLINE);  // no stream plays

  // Every control has its own identifier, never the callers' "no control" 65535.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 65535U);
    for (std::size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
  }
  // They stay put across calls and changes.
  ASSERT_EQ(Write(mixer, ids[0], {30000, 30000}), MMSYSERR_NOERROR);
  const LineControls again = DestinationControls(mixer, 0);
  EXPECT_EQ(again.volume, ids[0]);
  EXPECT_EQ(again.mute, ids[1]);
  RunShell(std::string("pactl set-default-sink ") + kSink);
}

TEST_F(PulseMixerTest, VolumeSetReachesTheServerAndReadsBackUnchanged) {
  const HMIXER mixer = OpenMixer();
  const LineControls controls = DestinationControls(mixer, 0);
  struct Case {
    DWORD left, right;
    std::vector<std::uint32_t> server;  // what pactl reports per channel
  };
  const Case cases[] = {
      {65535, 65535, {0x10000, 0x10000}},  // 100 %
      {32768, 32768, {32769, 32769}},      // 50 %
      {65535, 0, {0x10000, 0}},
      {0, 0, {0, 0}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(Write(mixer, controls.volume, {cases[i].left, cases[i].right}), MMSYSERR_NOERROR)
        << i;
    EXPECT_TRUE(WaitUntil([&] { return ServerVolumes(kSink) == cases[i].server; }, kEventTimeout))
        << "case " << i << ": pactl reports "
        << RunShell("pactl get-sink-volume quenbrel_null").output;
    EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{cases[i].left, cases[i].right}))
        << i;
    EXPECT_EQ(Read(mixer, controls.volume, 1),
              (std::vector<DWORD>{std::max(cases[i].left, cases[i].right)}))
        << i;
  }

  // A drag: writes follow each other faster than the server answers, and each reads back at
  // once as written, whatever the server's answers to the earlier ones say meanwhile.
  for (DWORD step = 0; step < 300; ++step) {
    const DWORD value = (step * 7919) % 65536;
    ASSERT_EQ(Write(mixer, controls.volume, {value, value}), MMSYSERR_NOERROR);
    ASSERT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{value, value})) << step;
    std::this_thread::sleep_for(
        std::chrono::microseconds(100 * (step % 5)));  // answers arrive between steps
  }
  const std::uint32_t last = ServerVolumeFromMixer((299 * 7919) % 65536);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ServerVolumes(kSink) == std::vector<std::uint32_t>{last, last};
      },
      kEventTimeout));

  ASSERT_EQ(Write(mixer, controls.mute, {1}), MMSYSERR_NOERROR);
  EXPECT_TRUE(WaitUntil([] { return ServerMute(kSink) == "Mute: yes\n"; }, kEventTimeout));
  EXPECT_EQ(Read(mixer, controls.mute, 1), std::vector<DWORD>{1});

  EXPECT_EQ(Write(mixer, controls.volume, {65536, 0}), MIXERR_INVALVALUE);
  // Destination 0 serves any count an earlier default sink may have had, and no more.
  EXPECT_EQ(Write(mixer, controls.volume, std::vector<DWORD>(33, 0)), MMSYSERR_INVALPARAM);
  EXPECT_EQ(Write(mixer, 65535, {0, 0}), MIXERR_INVALCONTROL);
}

TEST_F(PulseMixerTest, ChangesMadeElsewherePostAControlChange) {
  const HMIXER mixer = OpenMixer();
  const LineControls controls = DestinationControls(mixer, 0);

  ASSERT_EQ(RunShell(std::string("pactl set-sink-volume ") + kSink + " 26214").status, 0);  // 40 %
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume));
  const DWORD forty = MixerVolumeFromServer(26214);
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{forty, forty}));

  ASSERT_EQ(RunShell(std::string("pactl set-sink-mute ") + kSink + " 1").status, 0);
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.mute));
  EXPECT_EQ(Read(mixer, controls.mute, 1), std::vector<DWORD>{1});

  // Louder than the server's 100 % reads as full scale.
  pulse_->Windowing().Clear();
  ASSERT_EQ(RunShell(std::string("pactl set-sink-volume ") + kSink + " 150%").status, 0);
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume));
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{65535, 65535}));

  // Another mixer (another client of the server) counts as elsewhere too.
  pulse_->Windowing().Clear();
  OtherClient other;
  ASSERT_EQ(other.Write(controls.volume, {16384, 16384}), MMSYSERR_NOERROR);
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume));
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{16384, 16384}));
}

// Our own writes' change events are read back only once the writes pause; a change made
// elsewhere in between, in the same event or in one of its own, still shows once they do.
TEST_F(PulseMixerTest, AChangeMadeElsewhereDuringOurOwnWritesShowsWhenTheyPause) {
  const HMIXER mixer = OpenMixer();
  const LineControls controls = DestinationControls(mixer, 0);
  OtherClient other;

  for (DWORD step = 0; step < 20; ++step) {
    ASSERT_EQ(Write(mixer, controls.volume, {1000 * step, 1000 * step}), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Our writes go out from the connection's thread: the other client writes once they are
  // through, as it sees (without a program's start between, which would outlast the pause).
  ASSERT_TRUE(WaitUntil(
      [&] { return other.Read(controls.volume, 2) == std::vector<DWORD>{19000, 19000}; },
      kEventTimeout));
  pulse_->Windowing().Clear();
  ASSERT_EQ(other.Write(controls.volume, {16384, 16384}), MMSYSERR_NOERROR);
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume));
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{16384, 16384}));
}

TEST_F(PulseMixerTest, DestinationZeroFollowsTheDefaultSink) {
  LoadedModule mono(
      "module-null-sink sink_name=quenbrel_mono channels=1 channel_map=mono "
      "sink_properties=device.description=Mono");
  ASSERT_TRUE(mono.Loaded());
  ASSERT_EQ(RunShell("pactl set-sink-volume quenbrel_mono 20000").status, 0);
  const HMIXER mixer = OpenMixer();
  MIXERLINEA line{};
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR);
  ASSERT_STREQ(line.szName, "Null");
  ASSERT_EQ(line.cChannels, 2U);
  const LineControls controls = DestinationControls(mixer, 0);
  const LineControls monoControls = DestinationControls(mixer, 1);  // bound to the mono sink

  // The user picks another output: destination 0 is that sink now, under the same controls,
  // and a listener is told to read them again.
  pulse_->Windowing().Clear();
  ASSERT_EQ(RunShell("pactl set-default-sink quenbrel_mono").status, 0);
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume));
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.mute));
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR);
  EXPECT_STREQ(line.szName, "Mono");
  EXPECT_EQ(line.cChannels, 1U);
  EXPECT_EQ(line.fdwLine, MIXERLINE_LINEF_ACTIVE);
  const LineControls now = DestinationControls(mixer, 0);
  EXPECT_EQ(now.volume, controls.volume);
  EXPECT_EQ(now.mute, controls.mute);
  const DWORD monoVolume = MixerVolumeFromServer(20000);
  EXPECT_EQ(Read(mixer, controls.volume, 1), std::vector<DWORD>{monoVolume});
  // A caller that learned two channels at opening is still served on the mono sink.
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{monoVolume, monoVolume}));
  ASSERT_EQ(Write(mixer, controls.volume, {30000, 10000}), MMSYSERR_NOERROR);
  EXPECT_TRUE(WaitUntil(
      [] {
        return ServerVolumes("quenbrel_mono") ==
               std::vector<std::uint32_t>{ServerVolumeFromMixer(30000)};
      },
      kEventTimeout))
      << RunShell("pactl get-sink-volume quenbrel_mono").output;
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{30000, 10000}));
  ASSERT_EQ(Write(mixer, controls.mute, {1}), MMSYSERR_NOERROR);
  EXPECT_TRUE(
      WaitUntil([] { return ServerMute("quenbrel_mono") == "Mute: yes\n"; }, kEventTimeout));
  // The sink that was the default is left alone; the other destinations keep their sinks.
  EXPECT_EQ(ServerVolumes(kSink), (std::vector<std::uint32_t>{0x10000, 0x10000}));
  EXPECT_EQ(ServerMute(kSink), "Mute: no\n");
  EXPECT_EQ(Read(mixer, monoControls.volume, 1), std::vector<DWORD>{30000});

  // The default sink goes away (headphones unplugged): the server falls back to another sink,
  // and destination 0 goes with it.
  pulse_->Windowing().Clear();
  mono.Unload();
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume));
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{65535, 65535}));
  EXPECT_EQ(Read(mixer, controls.mute, 1), std::vector<DWORD>{0});
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR);
  EXPECT_STREQ(line.szName, "Null");
  EXPECT_EQ(line.cChannels, 2U);
  std::vector<DWORD> values;
  EXPECT_EQ(Read(mixer, monoControls.volume, 1, values), MIXERR_INVALCONTROL);
}

TEST_F(PulseMixerTest, AStreamPlayingIntoTheSinkIsASourceLineOfDestinationZero) {
  const HMIXER before = OpenMixer();
  MIXERLINEA destination{};
  ASSERT_EQ(GetLine(before, 0, std::nullopt, destination), MMSYSERR_NOERROR);
  ASSERT_EQ(destination.cConnections, 0U);

  std::unique_ptr<ChildProcess> stream = ChildProcess::Start(
      "/usr/bin/pacat", {"--property=application.name=quenbrel-e2e"}, "/dev/zero");
  ASSERT_TRUE(stream);
  // The open mixer keeps its numbering; it is told that its destination line changed.
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_LINE_CHANGE, before, destination.dwLineID));
  MIXERLINEA unchanged{};
  ASSERT_EQ(GetLine(before, 0, std::nullopt, unchanged), MMSYSERR_NOERROR);
  EXPECT_EQ(unchanged.cConnections, 0U);

  const HMIXER mixer = OpenMixer();
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, destination), MMSYSERR_NOERROR);
  ASSERT_EQ(destination.cConnections, 1U);
  MIXERLINEA source{};
  ASSERT_EQ(GetLine(mixer, 0, 0, source), MMSYSERR_NOERROR);
  EXPECT_EQ(source.dwDestination, 0U);
  EXPECT_EQ(source.dwSource, 0U);
  EXPECT_EQ(source.fdwLine, MIXERLINE_LINEF_ACTIVE | MIXERLINE_LINEF_SOURCE);
  EXPECT_EQ(source.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
  EXPECT_STREQ(source.szName, "quenbrel-e2e");
  EXPECT_EQ(source.cChannels, 2U);
  LineControls controls;
  ASSERT_EQ(GetControls(mixer, source, controls), MMSYSERR_NOERROR);
  ASSERT_EQ(controls.all.size(), 2U);
  ASSERT_EQ(Write(mixer, controls.volume, {20000, 20000}), MMSYSERR_NOERROR);
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{20000, 20000}));
  EXPECT_TRUE(WaitUntil(
      [] {
        return RunShell("pactl list sink-inputs")
                   .output.find("front-left: " + std::to_string(ServerVolumeFromMixer(20000)) +
                                " /") != std::string::npos;
      },
      kEventTimeout));

  // The stream ends: its controls fail, its line stays described but inactive, and the sink's
  // controls go on working.
  stream->Kill();
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_LINE_CHANGE, mixer, source.dwLineID));
  std::vector<DWORD> values;
  EXPECT_NE(Read(mixer, controls.volume, 2, values), MMSYSERR_NOERROR);
  EXPECT_NE(Write(mixer, controls.mute, {1}), MMSYSERR_NOERROR);
  ASSERT_EQ(GetLine(mixer, 0, 0, source), MMSYSERR_NOERROR);
  EXPECT_EQ(source.fdwLine, MIXERLINE_LINEF_SOURCE);
  const LineControls sink = DestinationControls(mixer, 0);
  EXPECT_EQ(Read(mixer, sink.volume, 2), (std::vector<DWORD>{65535, 65535}));
}

TEST_F(PulseMixerTest, ManyChannelLineSpreadsAndGathersBySide) {
  // A description of 62 ASCII bytes and a two-byte character across the 63-byte name limit.
  const std::string description = std::string(62, 'a') + "\xC3\xA9z";
  LoadedModule surround(
      "module-null-sink sink_name=quenbrel_surround channels=6 "
      "channel_map=front-left,front-right,front-center,lfe,rear-left,rear-right "
      "sink_properties=device.description=" +
      description);
  ASSERT_TRUE(surround.Loaded());
  const HMIXER mixer = OpenMixer();
  MIXERLINEA line{};
  ASSERT_EQ(GetLine(mixer, 1, std::nullopt, line), MMSYSERR_NOERROR);
  EXPECT_EQ(line.cChannels, 6U);
  EXPECT_EQ(std::string(line.szName), std::string(62, 'a'));  // the cut character stays out whole
  EXPECT_EQ(std::string(line.szShortName), std::string(15, 'a'));
  LineControls controls;
  ASSERT_EQ(GetControls(mixer, line, controls), MMSYSERR_NOERROR);

  ASSERT_EQ(Write(mixer, controls.volume, {10000, 40000}), MMSYSERR_NOERROR);
  const std::uint32_t left = ServerVolumeFromMixer(10000);
  const std::uint32_t right = ServerVolumeFromMixer(40000);
  // front-left, front-right, front-center, lfe, rear-left, rear-right
  const std::vector<std::uint32_t> expected{left, right, right, right, left, right};
  EXPECT_TRUE(
      WaitUntil([&] { return ServerVolumes("quenbrel_surround") == expected; }, kEventTimeout))
      << RunShell("pactl get-sink-volume quenbrel_surround").output;
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{10000, 40000}));
  EXPECT_EQ(Read(mixer, controls.volume, 1), std::vector<DWORD>{40000});
  EXPECT_EQ(Read(mixer, controls.volume, 6),
            (std::vector<DWORD>{10000, 40000, 40000, 40000, 10000, 40000}));
  std::vector<DWORD> values;
  EXPECT_EQ(Read(mixer, controls.volume, 3, values), MMSYSERR_INVALPARAM);

  ASSERT_EQ(Write(mixer, controls.volume, {1, 2, 3, 4, 5, 6}), MMSYSERR_NOERROR);
  EXPECT_EQ(Read(mixer, controls.volume, 6), (std::vector<DWORD>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{5, 6}));

  // The sink goes: its controls fail, the numbering of the others stays.
  surround.Unload();
  ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_LINE_CHANGE, mixer, line.dwLineID));
  EXPECT_EQ(Read(mixer, controls.volume, 2, values), MIXERR_INVALCONTROL);
  EXPECT_EQ(Write(mixer, controls.volume, {1, 1}), MIXERR_INVALCONTROL);
  ASSERT_EQ(GetLine(mixer, 1, std::nullopt, line), MMSYSERR_NOERROR);
  EXPECT_EQ(line.fdwLine, 0U);
  const LineControls sink = DestinationControls(mixer, 0);
  EXPECT_EQ(Read(mixer, sink.volume, 2), (std::vector<DWORD>{65535, 65535}));
}

// A surround sink's channels come in the mixer's order, the front pair first, whatever the
// server's channel map: a caller that sets Left and Right on channels 0 and 1 sets the fronts.
TEST_F(PulseMixerTest, ASurroundSinksChannelsComeFrontPairFirstInTheSpeakerOrder) {
  struct Case {
    const char* map;                         // the sink's channel map, in the server's order
    std::vector<std::uint32_t> serverOrder;  // mixer values 1..6 as the server holds them
  };
  const Case cases[] = {
      // 5.1 as the server orders it: front-left, front-right, rear-left, rear-right,
      // front-center, lfe; the mixer has front-center and lfe before the rear pair.
      {"surround-51", {1, 2, 5, 6, 3, 4}},
      // The server's own map for six channels: front-left, front-left-of-center,
      // front-center, front-right, front-right-of-center, rear-center.
      {"", {1, 4, 3, 2, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map[0] != '\0' ? c.map : "the server's own map");
    LoadedModule six(std::string("module-null-sink sink_name=quenbrel_six channels=6 ") +
                     (c.map[0] != '\0' ? std::string("channel_map=") + c.map + " " : "") +
                     "sink_properties=device.description=Six");
    ASSERT_TRUE(six.Loaded());
    ASSERT_EQ(RunShell("pactl set-default-sink quenbrel_six").status, 0);
    const HMIXER mixer = OpenMixer();
    MIXERLINEA line{};
    // The server tells of the new default sink in its own time.
    ASSERT_TRUE(WaitUntil(
        [&] {
          return GetLine(mixer, 0, std::nullopt, line) == MMSYSERR_NOERROR &&
                 std::string(line.szName) == "Six";
        },
        kEventTimeout));
    EXPECT_EQ(line.cChannels, 6U);
    const LineControls controls = DestinationControls(mixer, 0);
    ASSERT_EQ(Write(mixer, controls.volume, {1000, 2000, 3000, 4000, 5000, 6000}),
              MMSYSERR_NOERROR);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t k : c.serverOrder) expected.push_back(ServerVolumeFromMixer(1000 * k));
    EXPECT_TRUE(WaitUntil([&] { return ServerVolumes("quenbrel_six") == expected; }, kEventTimeout))
        << RunShell("pactl get-sink-volume quenbrel_six").output;
    EXPECT_EQ(Read(mixer, controls.volume, 6),
              (std::vector<DWORD>{1000, 2000, 3000, 4000, 5000, 6000}));

    // A change made elsewhere reads in the same order.
    pulse_->Windowing().Clear();
    std::string set = "pactl set-sink-volume quenbrel_six";
    for (std::uint32_t k : c.serverOrder)
      set += " " + std::to_string(ServerVolumeFromMixer(100 * k));
    ASSERT_EQ(RunShell(set).status, 0);
    ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume));
    EXPECT_EQ(Read(mixer, controls.volume, 6), (std::vector<DWORD>{100, 200, 300, 400, 500, 600}));

    // The default goes back to the stereo sink: a caller that learned six channels is served
    // by Left and Right there, the further values following the louder.
    pulse_->Windowing().Clear();
    ASSERT_EQ(RunShell(std::string("pactl set-default-sink ") + kSink).status, 0);
    ASSERT_TRUE(pulse_->WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume));
    ASSERT_EQ(Write(mixer, controls.volume, {20000, 30000, 30000, 30000, 30000, 30000}),
              MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitUntil(
        [] {
          return ServerVolumes(kSink) == std::vector<std::uint32_t>{ServerVolumeFromMixer(20000),
                                                                    ServerVolumeFromMixer(30000)};
        },
        kEventTimeout))
        << RunShell(std::string("pactl get-sink-volume ") + kSink).output;
    EXPECT_EQ(Read(mixer, controls.volume, 6),
              (std::vector<DWORD>{20000, 30000, 30000, 30000, 30000, 30000}));
    ASSERT_EQ(RunShell(std::string("pactl set-sink-volume ") + kSink + " 65536").status, 0);
  }
}

// Hosted, the mixer's connection works only inside the shared wait, on the thread that waits
// there: a change made elsewhere is posted from that wait, a write goes out from it, and the
// wait still tells which of the window system's own descriptors became ready.
TEST(PulseHosted, TheConnectionRunsInTheSharedWaitOfTheWaitingThread) {
  const char* server = std::getenv("PULSE_SERVER");
  if (server == nullptr) {
    GTEST_SKIP() << "needs the private server that run-with-server.sh starts (ctest does)";
  }
  ASSERT_EQ(RunShell(std::string("pactl set-default-sink ") + kSink + " && pactl set-sink-volume " +
                     kSink + " 65536 && pactl set-sink-mute " + kSink + " 0")
                .status,
            0);
  RecordingWindowing windowing;
  platform::HostedPulse pulse = platform::CreateHostedPulseMultimedia({.server = server});
  ASSERT_NE(pulse.wait, nullptr);
  auto backends = std::make_unique<platform::ScopedBackends>(
      platform::Backends{&windowing, pulse.multimedia.get()});
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Waits in the shared wait, watching the pipe as the window system watches its descriptors,
  // until `done` holds.
  const auto waitUntil = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      platform::WaitDescriptor watched{pipeFds[0], POLLIN, 0};
      EXPECT_EQ(pulse.wait->Wait(std::span(&watched, 1), 50), 0);
    }
    return done();
  };

  HMIXER mixer = nullptr;
  ASSERT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(kWindow), 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  MIXERLINEA line{};
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR);
  LineControls controls;
  ASSERT_EQ(GetControls(mixer, line, controls), MMSYSERR_NOERROR);

  windowing.Clear();
  ASSERT_EQ(RunShell(std::string("pactl set-sink-volume ") + kSink + " 26214").status, 0);  // 40 %
  const auto volumeChanged = [&] {
    return windowing.WaitFor(
        [&](const platform::Message& posted) {
          return posted.window == kWindow && posted.message == MM_MIXM_CONTROL_CHANGE &&
                 posted.wParam == reinterpret_cast<WPARAM>(mixer) &&
                 posted.lParam == static_cast<LPARAM>(controls.volume);
        },
        0ms);
  };
  ASSERT_TRUE(waitUntil(volumeChanged));
  const DWORD forty = MixerVolumeFromServer(26214);
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{forty, forty}));

  ASSERT_EQ(Write(mixer, controls.volume, {32768, 32768}), MMSYSERR_NOERROR);
  EXPECT_TRUE(waitUntil([&] {
    return ServerVolumes(kSink) == std::vector<std::uint32_t>{32769, 32769};
  })) << RunShell("pactl get-sink-volume quenbrel_null").output;

  ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
  platform::WaitDescriptor watched{pipeFds[0], POLLIN, 0};
  int ready = 0;
  for (int round = 0; round < 100 && ready == 0; ++round) {
    ready = pulse.wait->Wait(std::span(&watched, 1), 1000);
  }
  EXPECT_EQ(ready, 1);
  EXPECT_NE(watched.revents & POLLIN, 0);

  EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
  pulse.multimedia.reset();
  backends.reset();
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(PulseServerGoingAway, CallsFailWithoutHangingOrCrashing) {
  std::string error;
  std::unique_ptr<PrivateServer> server = PrivateServer::Start(&error);
  ASSERT_TRUE(server) << error;
  InstalledPulse pulse({.server = server->Address(), .connectTimeout = 500ms});
  HMIXER mixer = nullptr;
  ASSERT_EQ(pulse.Open(mixer), MMSYSERR_NOERROR);
  MIXERLINEA line{};
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR);
  LineControls controls;
  ASSERT_EQ(GetControls(mixer, line, controls), MMSYSERR_NOERROR);

  // A stopped server answers nothing, so a call that waited for it would never return: reads
  // and writes go on against the model.
  server->Process().Signal(SIGSTOP);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(Write(mixer, controls.volume, {static_cast<DWORD>(i * 600), 0}), MMSYSERR_NOERROR);
    ASSERT_EQ(Read(mixer, controls.volume, 2),
              (std::vector<DWORD>{static_cast<DWORD>(i * 600), 0}));
  }
  server->Process().Signal(SIGCONT);

  // A server that is killed: every call on the mixer fails, none crashes.
  server->Process().Kill();
  std::vector<DWORD> values;
  ASSERT_TRUE(WaitUntil([&] { return Read(mixer, controls.volume, 2, values) != MMSYSERR_NOERROR; },
                        kEventTimeout));
  EXPECT_NE(Write(mixer, controls.volume, {1000, 1000}), MMSYSERR_NOERROR);
  EXPECT_NE(Write(mixer, controls.mute, {1}), MMSYSERR_NOERROR);
  EXPECT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR) << "still described";
  EXPECT_EQ(mixerGetNumDevs(), 1U);
  EXPECT_EQ(waveOutGetNumDevs(), 0U);
  EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
  EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
}

// Only the first call waits for a server, for one attempt; every later call answers on what
// the backend knows. With the next attempt an hour away, a call that waited for one would
// never return, and none is started while the calls are made.
TEST(PulseServerGoingAway, CallsWithoutAServerFailBeforeAnyReconnectIsAttempted) {
  std::string error;
  std::unique_ptr<PrivateServer> server = PrivateServer::Start(&error);
  ASSERT_TRUE(server) << error;
  server->Process().Signal(SIGSTOP);  // connects, then never answers
  ConnectionEvents events;
  InstalledPulse pulse({.server = server->Address(),
                        .connectTimeout = 300ms,
                        .retryInterval = std::chrono::hours(1),
                        .onConnectionEvent = events.Recorder()});
  using Event = platform::PulseConnectionEvent;
  EXPECT_EQ(mixerGetNumDevs(), 1U);
  const std::vector<Event> firstAttempt{Event::kAttemptStarted, Event::kAttemptFailed};
  ASSERT_EQ(events.Seen(), firstAttempt);
  HMIXER mixer = nullptr;
  ASSERT_EQ(pulse.Open(mixer), MMSYSERR_NOERROR);
  MIXERLINEA line{};
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR);
  LineControls controls;
  ASSERT_EQ(GetControls(mixer, line, controls), MMSYSERR_NOERROR);
  std::vector<DWORD> values;
  MIXERCAPSA caps{};
  for (int round = 0; round < 20; ++round) {
    // The first read of each control is the silent line of a mixer opened without a server;
    // the later ones fail, as without a server.
    const MMRESULT read = round == 0 ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
    EXPECT_EQ(Read(mixer, controls.volume, 2, values), read);
    EXPECT_EQ(Read(mixer, controls.mute, 1, values), read);
    EXPECT_EQ(Write(mixer, controls.volume, {500, 500}), MMSYSERR_NODRIVER);
    EXPECT_EQ(Write(mixer, controls.mute, {1}), MMSYSERR_NODRIVER);
    EXPECT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetNumDevs(), 0U);
  }
  EXPECT_EQ(events.Seen(), firstAttempt) << "a call started or waited for another attempt";
  server->Process().Signal(SIGCONT);
}

// Started before the server: the mixer opened without one follows it as soon as it runs.
TEST(PulseServerComingLate, AMixerOpenedWithoutAServerFollowsTheOneThatComes) {
  std::string error;
  std::unique_ptr<PrivateServer> server = PrivateServer::Start(&error);
  ASSERT_TRUE(server) << error;
  server->Process().Kill();
  ConnectionEvents events;
  InstalledPulse pulse({.server = server->Address(),
                        .connectTimeout = 2s,
                        .retryInterval = 200ms,
                        .onConnectionEvent = events.Recorder()});
  HMIXER mixer = nullptr;
  ASSERT_EQ(pulse.Open(mixer), MMSYSERR_NOERROR);
  MIXERLINEA line{};
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR);
  LineControls controls;
  ASSERT_EQ(GetControls(mixer, line, controls), MMSYSERR_NOERROR);
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{0, 0}));

  ASSERT_TRUE(server->Restart("", &error)) << error;
  ASSERT_EQ(RunShell(server->Pactl(std::string("set-sink-volume ") + kSink + " 32768")).status, 0);
  ASSERT_TRUE(pulse.WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume, 10s));
  const std::vector<platform::PulseConnectionEvent> seen = events.Seen();
  EXPECT_NE(std::find(seen.begin(), seen.end(), platform::PulseConnectionEvent::kConnected),
            seen.end());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Read(mixer, controls.volume, 2) == std::vector<DWORD>{32768, 32768};
      },
      kEventTimeout));
  ASSERT_EQ(Write(mixer, controls.volume, {20000, 20000}), MMSYSERR_NOERROR);
  const std::uint32_t written = ServerVolumeFromMixer(20000);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ServerVolumes(kSink, server.get()) == std::vector<std::uint32_t>{written, written};
      },
      kEventTimeout));
}

// Every call a slider makes while there is no server: control reads and writes fail (no
// device), the lines stay described.
void CallsWithoutServer(HMIXER mixer, const LineControls& controls) {
  std::vector<DWORD> values;
  MIXERLINEA line{};
  LineControls found;
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(Read(mixer, controls.volume, 2, values), MMSYSERR_NODRIVER);
    EXPECT_EQ(Read(mixer, controls.mute, 1, values), MMSYSERR_NODRIVER);
    EXPECT_EQ(Write(mixer, controls.volume, {500, 500}), MMSYSERR_NODRIVER);
    EXPECT_EQ(Write(mixer, controls.mute, {1}), MMSYSERR_NODRIVER);
    EXPECT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR);
    EXPECT_EQ(GetControls(mixer, line, found), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerGetNumDevs(), 1U);
  }
}

TEST(PulseServerGoingAway, AnOpenMixerCarriesOnWithARestartedServer) {
  std::string error;
  std::unique_ptr<PrivateServer> server = PrivateServer::Start(&error);
  ASSERT_TRUE(server) << error;
  ASSERT_EQ(
      RunShell(server->Pactl("load-module module-null-sink sink_name=quenbrel_second")).status, 0);
  InstalledPulse pulse({.server = server->Address(), .connectTimeout = 3s});
  HMIXER mixer = nullptr;
  ASSERT_EQ(pulse.Open(mixer), MMSYSERR_NOERROR);
  MIXERLINEA line{};
  ASSERT_EQ(GetLine(mixer, 0, std::nullopt, line), MMSYSERR_NOERROR);
  LineControls controls;
  ASSERT_EQ(GetControls(mixer, line, controls), MMSYSERR_NOERROR);
  MIXERLINEA secondLine{};
  ASSERT_EQ(GetLine(mixer, 1, std::nullopt, secondLine), MMSYSERR_NOERROR);
  LineControls second;
  ASSERT_EQ(GetControls(mixer, secondLine, second), MMSYSERR_NOERROR);

  server->Process().Kill();
  std::vector<DWORD> values;
  ASSERT_TRUE(WaitUntil([&] { return Read(mixer, controls.volume, 2, values) != MMSYSERR_NOERROR; },
                        kEventTimeout));
  CallsWithoutServer(mixer, controls);

  // The new server numbers its sinks anew: the second sink comes after another one, so only a
  // line that finds its sink by name reaches it.
  pulse.Windowing().Clear();
  ASSERT_TRUE(
      server->Restart("load-module module-null-sink sink_name=quenbrel_filler\n"
                      "load-module module-null-sink sink_name=quenbrel_second",
                      &error))
      << error;
  ASSERT_TRUE(pulse.WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.volume, 10s));
  ASSERT_TRUE(pulse.WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.mute));
  ASSERT_TRUE(pulse.WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, second.volume));
  EXPECT_EQ(Read(mixer, controls.volume, 2), (std::vector<DWORD>{65535, 65535}));
  ASSERT_EQ(Write(mixer, controls.volume, {20000, 20000}), MMSYSERR_NOERROR);
  const std::uint32_t written = ServerVolumeFromMixer(20000);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ServerVolumes(kSink, server.get()) == std::vector<std::uint32_t>{written, written};
      },
      kEventTimeout));
  ASSERT_EQ(Write(mixer, second.volume, {40000, 40000}), MMSYSERR_NOERROR);
  const std::uint32_t louder = ServerVolumeFromMixer(40000);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ServerVolumes("quenbrel_second", server.get()) ==
               std::vector<std::uint32_t>{louder, louder};
      },
      kEventTimeout));
  EXPECT_EQ(ServerVolumes("quenbrel_filler", server.get()),
            (std::vector<std::uint32_t>{0x10000, 0x10000}));
  EXPECT_EQ(mixerGetNumDevs(), 1U);

  // Changes on the new server reach the open mixer as they did on the old one.
  pulse.Windowing().Clear();
  ASSERT_EQ(RunShell(server->Pactl(std::string("set-sink-mute ") + kSink + " 1")).status, 0);
  ASSERT_TRUE(pulse.WaitForMessage(MM_MIXM_CONTROL_CHANGE, mixer, controls.mute));
  EXPECT_EQ(Read(mixer, controls.mute, 1), std::vector<DWORD>{1});
}

}  // namespace
}  // namespace quenbrel::test
