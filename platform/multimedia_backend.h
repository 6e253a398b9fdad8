// What a multimedia backend implements: one virtual per function of platform/multimedia.h, with
// the same arguments and meaning. The free functions dispatch here (on Windows too, where the
// win32 backend forwards to winmm and the tests install the simulated one).
#pragma once

#include "platform/multimedia.h"

namespace quenbrel::platform {

class Multimedia {
 public:
  virtual ~Multimedia() = default;

  virtual UINT MixerGetNumDevs() = 0;
  virtual MMRESULT MixerGetDevCaps(UINT_PTR deviceId, MIXERCAPSA* caps, UINT capsSize) = 0;
  virtual MMRESULT MixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                             DWORD flags) = 0;
  virtual MMRESULT MixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) = 0;
  virtual MMRESULT MixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls,
                                        DWORD flags) = 0;
  virtual MMRESULT MixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                          DWORD flags) = 0;
  virtual MMRESULT MixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                          DWORD flags) = 0;
  virtual MMRESULT MixerClose(HMIXER mixer) = 0;
  virtual MMRESULT MixerGetID(HMIXEROBJ mixer, UINT* id, DWORD flags) = 0;

  virtual UINT WaveInGetNumDevs() = 0;
  virtual UINT WaveOutGetNumDevs() = 0;
  virtual MMRESULT WaveInOpen(HWAVEIN* wave, UINT deviceId, const WAVEFORMATEX* format,
                              DWORD_PTR callback, DWORD_PTR instance, DWORD flags) = 0;
  virtual MMRESULT WaveInPrepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) = 0;
  virtual MMRESULT WaveInUnprepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) = 0;
  virtual MMRESULT WaveInAddBuffer(HWAVEIN wave, WAVEHDR* header, UINT headerSize) = 0;
  virtual MMRESULT WaveInStart(HWAVEIN wave) = 0;
  virtual MMRESULT WaveInReset(HWAVEIN wave) = 0;
  virtual MMRESULT WaveInClose(HWAVEIN wave) = 0;
  virtual MMRESULT WaveInGetErrorText(MMRESULT error, char* text, UINT textSize) = 0;
  virtual MMRESULT WaveOutOpen(HWAVEOUT* wave, UINT deviceId, const WAVEFORMATEX* format,
                               DWORD_PTR callback, DWORD_PTR instance, DWORD flags) = 0;
  virtual MMRESULT WaveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) = 0;
  virtual MMRESULT WaveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) = 0;
  virtual MMRESULT WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) = 0;
  virtual MMRESULT WaveOutReset(HWAVEOUT wave) = 0;
  virtual MMRESULT WaveOutClose(HWAVEOUT wave) = 0;
  virtual MMRESULT WaveOutGetErrorText(MMRESULT error, char* text, UINT textSize) = 0;
};

}  // namespace quenbrel::platform
