#include "platform/pulse/pulse_multimedia.h"

#include <poll.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/pulse/mixer_layout.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_mixer.h"
#include "platform/pulse/pulse_wave_devices.h"

namespace quenbrel::platform {
namespace {

using pulse::PulseConnection;

class PulseMultimedia : public Multimedia, public SharedWait {
 public:
  PulseMultimedia(PulseOptions options, bool hosted)
      : options_{std::move(options.server),
                 std::move(options.clientName),
                 options.connectTimeout,
                 options.retryInterval,
                 std::move(options.onConnectionEvent),
                 hosted},
        waves_({options_.server, options_.clientName, options_.timeout}) {}

  // SharedWait, hosted: a round of the connection's main loop, or a plain poll before the
  // first call that needed the server.
  int Wait(std::span<WaitDescriptor> watched, int timeoutMs) override {
    if (connection_) return connection_->Wait(watched, timeoutMs);
    std::vector<pollfd> fds;
    for (const WaitDescriptor& descriptor : watched) {
      fds.push_back({descriptor.fd, descriptor.events, 0});
    }
    const int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
    for (std::size_t i = 0; i < fds.size(); ++i) watched[i].revents = fds[i].revents;
    return ready;
  }

  ~PulseMultimedia() override {
    mixer_.Detach();
    connection_.reset();  // ends the connection's thread before the mixer it reports to
  }

  UINT MixerGetNumDevs() override {
    // The device stays while the server comes and goes; only a client library that could not
    // be set up at all leaves none.
    return Connection() != nullptr ? 1 : 0;
  }
  MMRESULT MixerGetDevCaps(UINT_PTR deviceId, MIXERCAPSA* caps, UINT capsSize) override {
    Connection();
    return mixer_.GetDevCaps(deviceId, caps, capsSize);
  }
  MMRESULT MixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR,
                     DWORD flags) override {
    Connection();
    return mixer_.Open(mixer, deviceId, callback, flags);
  }
  MMRESULT MixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) override {
    return mixer_.GetLineInfo(mixer, line, flags);
  }
  MMRESULT MixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls,
                                DWORD flags) override {
    return mixer_.GetLineControls(mixer, controls, flags);
  }
  MMRESULT MixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                  DWORD flags) override {
    return mixer_.GetControlDetails(mixer, details, flags);
  }
  MMRESULT MixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                  DWORD flags) override {
    return mixer_.SetControlDetails(mixer, details, flags);
  }
  MMRESULT MixerClose(HMIXER mixer) override { return mixer_.Close(mixer); }
  // The one device is the mixer of every wave-out device, the preferred one (WAVE_MAPPER)
  // included: the default sink is followed inside it, by destination 0.
  MMRESULT MixerGetID(HMIXEROBJ mixer, UINT* id, DWORD flags) override {
    if (id == nullptr) return MMSYSERR_INVALPARAM;
    *id = static_cast<UINT>(-1);
    if (flags != MIXER_OBJECTF_WAVEOUT) return MMSYSERR_INVALFLAG;
    const auto wave = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(mixer));
    if (wave != WAVE_MAPPER && wave >= WaveOutGetNumDevs()) return MMSYSERR_BADDEVICEID;
    if (MixerGetNumDevs() == 0) return MMSYSERR_NODRIVER;
    *id = 0;
    return MMSYSERR_NOERROR;
  }

  // Wave-out device k is the server's k-th sink and wave-in device k its k-th source (a sink's
  // monitor included), in the order of their indices; WAVE_MAPPER is the server's default.
  UINT WaveInGetNumDevs() override { return CountObjects(pulse::ObjectKind::kSource); }
  UINT WaveOutGetNumDevs() override { return CountObjects(pulse::ObjectKind::kSink); }

  MMRESULT WaveInOpen(HWAVEIN* wave, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                      DWORD_PTR, DWORD flags) override {
    return OpenWave(true, wave, deviceId, format, callback, flags);
  }
  MMRESULT WaveInPrepareHeader(HWAVEIN wave, WAVEHDR* header, UINT size) override {
    return waves_.Prepare(true, Handle(wave), header, size);
  }
  MMRESULT WaveInUnprepareHeader(HWAVEIN wave, WAVEHDR* header, UINT size) override {
    return waves_.Unprepare(true, Handle(wave), header, size);
  }
  MMRESULT WaveInAddBuffer(HWAVEIN wave, WAVEHDR* header, UINT size) override {
    return waves_.Queue(true, Handle(wave), header, size);
  }
  MMRESULT WaveInStart(HWAVEIN wave) override { return waves_.Start(Handle(wave)); }
  MMRESULT WaveInReset(HWAVEIN wave) override { return waves_.Reset(true, Handle(wave)); }
  MMRESULT WaveInClose(HWAVEIN wave) override { return waves_.Close(true, Handle(wave)); }
  MMRESULT WaveInGetErrorText(MMRESULT error, char* text, UINT textSize) override {
    return pulse::PulseWaveDevices::ErrorText(error, text, textSize);
  }
  MMRESULT WaveOutOpen(HWAVEOUT* wave, UINT deviceId, const WAVEFORMATEX* format,
                       DWORD_PTR callback, DWORD_PTR, DWORD flags) override {
    return OpenWave(false, wave, deviceId, format, callback, flags);
  }
  MMRESULT WaveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) override {
    return waves_.Prepare(false, Handle(wave), header, size);
  }
  MMRESULT WaveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) override {
    return waves_.Unprepare(false, Handle(wave), header, size);
  }
  MMRESULT WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT size) override {
    return waves_.Queue(false, Handle(wave), header, size);
  }
  MMRESULT WaveOutReset(HWAVEOUT wave) override { return waves_.Reset(false, Handle(wave)); }
  MMRESULT WaveOutClose(HWAVEOUT wave) override { return waves_.Close(false, Handle(wave)); }
  MMRESULT WaveOutGetErrorText(MMRESULT error, char* text, UINT textSize) override {
    return pulse::PulseWaveDevices::ErrorText(error, text, textSize);
  }

 private:
  // The connection, started at the first call that needs the server; that call waits, at most
  // the connect timeout, for the server's state. The connection then stays and, while it has
  // no server, tries again by itself, so no later call waits for a server. nullptr only where
  // the client library could not be set up.
  PulseConnection* Connection() {
    if (!connection_ && !setupFailed_) {
      std::string error;
      connection_ = PulseConnection::Open(options_, &mixer_, &error);
      if (connection_) {
        mixer_.Attach(connection_.get());
      } else {
        std::fprintf(stderr, "quenbrel: no sound server: %s\n", error.c_str());
        setupFailed_ = true;
      }
    }
    return connection_.get();
  }

  UINT CountObjects(pulse::ObjectKind kind) {
    PulseConnection* connection = Connection();
    if (connection == nullptr) return 0;
    PulseConnection::Lock lock(*connection);
    if (!connection->Alive(lock)) return 0;
    return static_cast<UINT>(connection->Model(lock).Objects(kind).size());
  }

  template <class WaveHandle>
  static std::uintptr_t Handle(WaveHandle wave) {
    return reinterpret_cast<std::uintptr_t>(wave);
  }

  // The sink or source a device number names: none (the default) for WAVE_MAPPER.
  MMRESULT DeviceName(pulse::ObjectKind kind, UINT deviceId, std::optional<std::string>& name) {
    if (deviceId == WAVE_MAPPER) return MMSYSERR_NOERROR;
    PulseConnection* connection = Connection();
    if (connection == nullptr) return MMSYSERR_NODRIVER;
    PulseConnection::Lock lock(*connection);
    if (!connection->Alive(lock)) return MMSYSERR_NODRIVER;
    const auto& objects = connection->Model(lock).Objects(kind);
    if (deviceId >= objects.size()) return MMSYSERR_BADDEVICEID;
    name = std::next(objects.begin(), static_cast<std::ptrdiff_t>(deviceId))->second.name;
    return MMSYSERR_NOERROR;
  }

  template <class WaveHandle>
  MMRESULT OpenWave(bool input, WaveHandle* wave, UINT deviceId, const WAVEFORMATEX* format,
                    DWORD_PTR callback, DWORD flags) {
    std::optional<std::string> name;
    MMRESULT result =
        DeviceName(input ? pulse::ObjectKind::kSource : pulse::ObjectKind::kSink, deviceId, name);
    if (result != MMSYSERR_NOERROR) return result;
    std::uintptr_t handle = 0;
    result = waves_.Open(input, &handle, name, format, callback, flags);
    if (result == MMSYSERR_NOERROR && wave != nullptr) *wave = reinterpret_cast<WaveHandle>(handle);
    return result;
  }

  pulse::ConnectionOptions options_;
  pulse::PulseMixer mixer_;  // declared first: it outlives the connection that reports to it
  std::unique_ptr<PulseConnection> connection_;
  pulse::PulseWaveDevices waves_;  // streams over a connection of their own
  bool setupFailed_ = false;       // told once on stderr; the library will not do better later
};

}  // namespace

std::unique_ptr<Multimedia> CreatePulseMultimedia(PulseOptions options) {
  return std::make_unique<PulseMultimedia>(std::move(options), false);
}

HostedPulse CreateHostedPulseMultimedia(PulseOptions options) {
  auto multimedia = std::make_unique<PulseMultimedia>(std::move(options), true);
  SharedWait* wait = multimedia.get();
  return {std::move(multimedia), wait};
}

}  // namespace quenbrel::platform
