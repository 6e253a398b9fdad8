#include "platform/pulse/pulse_multimedia.h"

#include <cstdio>
#include <string>

#include "platform/pulse/mixer_layout.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_mixer.h"

namespace quenbrel::platform {
namespace {

using pulse::PulseConnection;

class PulseMultimedia : public Multimedia {
 public:
  explicit PulseMultimedia(PulseOptions options)
      : options_{std::move(options.server), std::move(options.clientName), options.connectTimeout,
                 options.retryInterval, std::move(options.onConnectionEvent)} {}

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

  // A wave-out device per sink and a wave-in device per source that is no sink's monitor, as
  // the mixer's destinations list them.
  UINT WaveInGetNumDevs() override { return CountObjects(pulse::ObjectKind::kSource); }
  UINT WaveOutGetNumDevs() override { return CountObjects(pulse::ObjectKind::kSink); }

  // Playing and recording are not there yet.
  MMRESULT WaveInOpen(HWAVEIN*, UINT, const WAVEFORMATEX*, DWORD_PTR, DWORD_PTR, DWORD) override {
    return MMSYSERR_NOTSUPPORTED;
  }
  MMRESULT WaveInPrepareHeader(HWAVEIN, WAVEHDR*, UINT) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveInUnprepareHeader(HWAVEIN, WAVEHDR*, UINT) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveInAddBuffer(HWAVEIN, WAVEHDR*, UINT) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveInStart(HWAVEIN) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveInReset(HWAVEIN) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveInClose(HWAVEIN) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveInGetErrorText(MMRESULT, char* text, UINT textSize) override {
    return NoErrorText(text, textSize);
  }
  MMRESULT WaveOutOpen(HWAVEOUT*, UINT, const WAVEFORMATEX*, DWORD_PTR, DWORD_PTR, DWORD) override {
    return MMSYSERR_NOTSUPPORTED;
  }
  MMRESULT WaveOutPrepareHeader(HWAVEOUT, WAVEHDR*, UINT) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveOutUnprepareHeader(HWAVEOUT, WAVEHDR*, UINT) override {
    return MMSYSERR_NOTSUPPORTED;
  }
  MMRESULT WaveOutWrite(HWAVEOUT, WAVEHDR*, UINT) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveOutReset(HWAVEOUT) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveOutClose(HWAVEOUT) override { return MMSYSERR_NOTSUPPORTED; }
  MMRESULT WaveOutGetErrorText(MMRESULT, char* text, UINT textSize) override {
    return NoErrorText(text, textSize);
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
    UINT count = 0;
    for (const auto& [index, object] : connection->Model(lock).Objects(kind)) {
      if (!object.monitor) ++count;
    }
    return count;
  }

  // The caller gets an empty text rather than whatever its buffer held.
  static MMRESULT NoErrorText(char* text, UINT textSize) {
    if (text != nullptr && textSize > 0) text[0] = '\0';
    return MMSYSERR_NOTSUPPORTED;
  }

  pulse::ConnectionOptions options_;
  pulse::PulseMixer mixer_;  // declared first: it outlives the connection that reports to it
  std::unique_ptr<PulseConnection> connection_;
  bool setupFailed_ = false;  // told once on stderr; the library will not do better later
};

}  // namespace

std::unique_ptr<Multimedia> CreatePulseMultimedia(PulseOptions options) {
  return std::make_unique<PulseMultimedia>(std::move(options));
}

}  // namespace quenbrel::platform
