#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // this file is the one that calls winmm itself
#include "platform/win32/win32_multimedia.h"

#include "platform/multimedia_backend.h"

// After the system headers that it builds on: DRVM_MAPPER_PREFERRED_GET.
#include <mmddk.h>

namespace quenbrel::platform {
namespace {

// Every call goes to winmm as it is (mixerGetID with one way round where winmm refuses the
// wave mapper): the records, handles and results are the system's own.
class Win32Multimedia : public Multimedia {
 public:
  UINT MixerGetNumDevs() override { return ::mixerGetNumDevs(); }
  MMRESULT MixerGetDevCaps(UINT_PTR deviceId, MIXERCAPSA* caps, UINT capsSize) override {
    return ::mixerGetDevCapsA(deviceId, caps, capsSize);
  }
  MMRESULT MixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) override {
    return ::mixerOpen(mixer, deviceId, callback, instance, flags);
  }
  MMRESULT MixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) override {
    return ::mixerGetLineInfoA(mixer, line, flags);
  }
  MMRESULT MixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls,
                                DWORD flags) override {
    return ::mixerGetLineControlsA(mixer, controls, flags);
  }
  MMRESULT MixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                  DWORD flags) override {
    return ::mixerGetControlDetailsA(mixer, details, flags);
  }
  MMRESULT MixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                  DWORD flags) override {
    return ::mixerSetControlDetails(mixer, details, flags);
  }
  MMRESULT MixerClose(HMIXER mixer) override { return ::mixerClose(mixer); }
  MMRESULT MixerGetID(HMIXEROBJ mixer, UINT* id, DWORD flags) override {
    const MMRESULT direct = ::mixerGetID(mixer, id, flags);
    const bool preferredDevice =
        flags == MIXER_OBJECTF_WAVEOUT &&
        static_cast<UINT>(reinterpret_cast<UINT_PTR>(mixer)) == WAVE_MAPPER;
    if (direct == MMSYSERR_NOERROR || !preferredDevice) return direct;
    // Some winmm versions (Wine's) take only device numbers here: ask the wave mapper for the
    // preferred device's number, then for that device's mixer.
    DWORD preferred = 0;
    DWORD status = 0;
    if (::waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)),
                         DRVM_MAPPER_PREFERRED_GET, reinterpret_cast<DWORD_PTR>(&preferred),
                         reinterpret_cast<DWORD_PTR>(&status)) != MMSYSERR_NOERROR) {
      return direct;
    }
    return ::mixerGetID(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(preferred)), id, flags);
  }
  UINT WaveInGetNumDevs() override { return ::waveInGetNumDevs(); }
  UINT WaveOutGetNumDevs() override { return ::waveOutGetNumDevs(); }
  MMRESULT WaveInOpen(HWAVEIN* wave, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                      DWORD_PTR instance, DWORD flags) override {
    return ::waveInOpen(wave, deviceId, format, callback, instance, flags);
  }
  MMRESULT WaveInPrepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) override {
    return ::waveInPrepareHeader(wave, header, headerSize);
  }
  MMRESULT WaveInUnprepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) override {
    return ::waveInUnprepareHeader(wave, header, headerSize);
  }
  MMRESULT WaveInAddBuffer(HWAVEIN wave, WAVEHDR* header, UINT headerSize) override {
    return ::waveInAddBuffer(wave, header, headerSize);
  }
  MMRESULT WaveInStart(HWAVEIN wave) override { return ::waveInStart(wave); }
  MMRESULT WaveInReset(HWAVEIN wave) override { return ::waveInReset(wave); }
  MMRESULT WaveInClose(HWAVEIN wave) override { return ::waveInClose(wave); }
  MMRESULT WaveInGetErrorText(MMRESULT error, char* text, UINT textSize) override {
    return ::waveInGetErrorTextA(error, text, textSize);
  }
  MMRESULT WaveOutOpen(HWAVEOUT* wave, UINT deviceId, const WAVEFORMATEX* format,
                       DWORD_PTR callback, DWORD_PTR instance, DWORD flags) override {
    return ::waveOutOpen(wave, deviceId, format, callback, instance, flags);
  }
  MMRESULT WaveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) override {
    return ::waveOutPrepareHeader(wave, header, headerSize);
  }
  MMRESULT WaveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) override {
    return ::waveOutUnprepareHeader(wave, header, headerSize);
  }
  MMRESULT WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) override {
    return ::waveOutWrite(wave, header, headerSize);
  }
  MMRESULT WaveOutReset(HWAVEOUT wave) override { return ::waveOutReset(wave); }
  MMRESULT WaveOutClose(HWAVEOUT wave) override { return ::waveOutClose(wave); }
  MMRESULT WaveOutGetErrorText(MMRESULT error, char* text, UINT textSize) override {
    return ::waveOutGetErrorTextA(error, text, textSize);
  }
};

}  // namespace

std::unique_ptr<Multimedia> CreateWin32Multimedia() { return std::make_unique<Win32Multimedia>(); }

}  // namespace quenbrel::platform
