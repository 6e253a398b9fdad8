#include "platform/multimedia.h"

#include "platform/backends.h"
#include "platform/multimedia_backend.h"

// Without an installed backend there is no device: counts are 0 and every call fails.
namespace {
quenbrel::platform::Multimedia* Backend() { return quenbrel::platform::Installed().multimedia; }
}  // namespace

UINT mixerGetNumDevs() {
  auto* backend = Backend();
  return backend ? backend->MixerGetNumDevs() : 0;
}
MMRESULT mixerGetDevCapsA(UINT_PTR deviceId, MIXERCAPSA* caps, UINT capsSize) {
  auto* backend = Backend();
  return backend ? backend->MixerGetDevCaps(deviceId, caps, capsSize) : MMSYSERR_NODRIVER;
}
MMRESULT mixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                   DWORD flags) {
  auto* backend = Backend();
  return backend ? backend->MixerOpen(mixer, deviceId, callback, instance, flags)
                 : MMSYSERR_NODRIVER;
}
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
  auto* backend = Backend();
  return backend ? backend->MixerGetLineInfo(mixer, line, flags) : MMSYSERR_NODRIVER;
}
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
  auto* backend = Backend();
  return backend ? backend->MixerGetLineControls(mixer, controls, flags) : MMSYSERR_NODRIVER;
}
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  auto* backend = Backend();
  return backend ? backend->MixerGetControlDetails(mixer, details, flags) : MMSYSERR_NODRIVER;
}
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  auto* backend = Backend();
  return backend ? backend->MixerSetControlDetails(mixer, details, flags) : MMSYSERR_NODRIVER;
}
MMRESULT mixerClose(HMIXER mixer) {
  auto* backend = Backend();
  return backend ? backend->MixerClose(mixer) : MMSYSERR_NODRIVER;
}
MMRESULT mixerGetID(HMIXEROBJ mixer, UINT* id, DWORD flags) {
  auto* backend = Backend();
  if (backend == nullptr && id != nullptr) *id = static_cast<UINT>(-1);
  return backend ? backend->MixerGetID(mixer, id, flags) : MMSYSERR_NODRIVER;
}
UINT waveInGetNumDevs() {
  auto* backend = Backend();
  return backend ? backend->WaveInGetNumDevs() : 0;
}
UINT waveOutGetNumDevs() {
  auto* backend = Backend();
  return backend ? backend->WaveOutGetNumDevs() : 0;
}
MMRESULT waveInOpen(HWAVEIN* wave, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  auto* backend = Backend();
  return backend ? backend->WaveInOpen(wave, deviceId, format, callback, instance, flags)
                 : MMSYSERR_NODRIVER;
}
MMRESULT waveInPrepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) {
  auto* backend = Backend();
  return backend ? backend->WaveInPrepareHeader(wave, header, headerSize) : MMSYSERR_NODRIVER;
}
MMRESULT waveInUnprepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) {
  auto* backend = Backend();
  return backend ? backend->WaveInUnprepareHeader(wave, header, headerSize) : MMSYSERR_NODRIVER;
}
MMRESULT waveInAddBuffer(HWAVEIN wave, WAVEHDR* header, UINT headerSize) {
  auto* backend = Backend();
  return backend ? backend->WaveInAddBuffer(wave, header, headerSize) : MMSYSERR_NODRIVER;
}
MMRESULT waveInStart(HWAVEIN wave) {
  auto* backend = Backend();
  return backend ? backend->WaveInStart(wave) : MMSYSERR_NODRIVER;
}
MMRESULT waveInReset(HWAVEIN wave) {
  auto* backend = Backend();
  return backend ? backend->WaveInReset(wave) : MMSYSERR_NODRIVER;
}
MMRESULT waveInClose(HWAVEIN wave) {
  auto* backend = Backend();
  return backend ? backend->WaveInClose(wave) : MMSYSERR_NODRIVER;
}
MMRESULT waveInGetErrorTextA(MMRESULT error, char* text, UINT textSize) {
  auto* backend = Backend();
  return backend ? backend->WaveInGetErrorText(error, text, textSize) : MMSYSERR_NODRIVER;
}
MMRESULT waveOutOpen(HWAVEOUT* wave, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  auto* backend = Backend();
  return backend ? backend->WaveOutOpen(wave, deviceId, format, callback, instance, flags)
                 : MMSYSERR_NODRIVER;
}
MMRESULT waveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) {
  auto* backend = Backend();
  return backend ? backend->WaveOutPrepareHeader(wave, header, headerSize) : MMSYSERR_NODRIVER;
}
MMRESULT waveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) {
  auto* backend = Backend();
  return backend ? backend->WaveOutUnprepareHeader(wave, header, headerSize) : MMSYSERR_NODRIVER;
}
MMRESULT waveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) {
  auto* backend = Backend();
  return backend ? backend->WaveOutWrite(wave, header, headerSize) : MMSYSERR_NODRIVER;
}
MMRESULT waveOutReset(HWAVEOUT wave) {
  auto* backend = Backend();
  return backend ? backend->WaveOutReset(wave) : MMSYSERR_NODRIVER;
}
MMRESULT waveOutClose(HWAVEOUT wave) {
  auto* backend = Backend();
  return backend ? backend->WaveOutClose(wave) : MMSYSERR_NODRIVER;
}
MMRESULT waveOutGetErrorTextA(MMRESULT error, char* text, UINT textSize) {
  auto* backend = Backend();
  return backend ? backend->WaveOutGetErrorText(error, text, textSize) : MMSYSERR_NODRIVER;
}
