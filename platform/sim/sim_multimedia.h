// Simulated mixer and wave devices for the tests. A test describes the devices (a mixer's
// destinations with their component type, channel count, source connections and controls with
// identifier, type and per-channel values; the number of wave-in and wave-out devices), makes
// any single call fail by call and by argument, changes a control from outside, and reads back
// every call that was made. Like the system's mixer, the simulation posts
// MM_MIXM_CONTROL_CHANGE to the callback window named in mixerOpen whenever a control changes
// value, and the wave devices post their MM_WIM_* and MM_WOM_* notifications to their callback
// windows. Everything runs on the test's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/multimedia_backend.h"

namespace quenbrel::platform {

struct SimMixerControl {
  DWORD id = 0;
  DWORD type = 0;  // MIXERCONTROL_CONTROLTYPE_*
  // One per channel. A details call asks for one channel (a read gives the first, a write sets
  // every channel) or for all of the line's channels, as the system's mixer allows.
  std::vector<DWORD> values;
  std::string name;
};

struct SimMixerLine {
  std::string name;
  DWORD componentType = 0;  // MIXERLINE_COMPONENTTYPE_*
  DWORD channels = 2;
  std::vector<SimMixerControl> controls;
  std::vector<SimMixerLine> sources;  // the source connections of a destination line
};

struct SimMixerDevice {
  std::string name;
  std::vector<SimMixerLine> destinations;
};

enum class MmCall {
  kMixerGetNumDevs,
  kMixerGetDevCaps,
  kMixerOpen,
  kMixerGetLineInfo,
  kMixerGetLineControls,
  kMixerGetControlDetails,
  kMixerSetControlDetails,
  kMixerClose,
  kMixerGetID,
  kWaveInGetNumDevs,
  kWaveOutGetNumDevs,
  kWaveInOpen,
  kWaveInPrepareHeader,
  kWaveInUnprepareHeader,
  kWaveInAddBuffer,
  kWaveInStart,
  kWaveInReset,
  kWaveInClose,
  kWaveInGetErrorText,
  kWaveOutOpen,
  kWaveOutPrepareHeader,
  kWaveOutUnprepareHeader,
  kWaveOutWrite,
  kWaveOutReset,
  kWaveOutClose,
  kWaveOutGetErrorText,
};

// The system's name of a call ("mixerGetLineInfoA"), for failure messages.
const char* MmCallName(MmCall call);

// One call as the simulation saw it: the arguments that matter for it, and its result. Fields
// that a call does not take stay 0.
struct MmCallRecord {
  MmCall call = MmCall::kMixerGetNumDevs;
  MMRESULT result = MMSYSERR_NOERROR;
  std::uintptr_t handle = 0;  // the mixer or wave handle passed, or the one an open returned
  UINT deviceId = 0;          // mixerGetDevCapsA, the open calls; the one mixerGetID gave
  DWORD flags = 0;
  UINT size = 0;          // the size argument, or the record's cbStruct
  DWORD destination = 0;  // mixerGetLineInfoA
  DWORD source = 0;
  DWORD lineId = 0;  // mixerGetLineControlsA
  DWORD controls = 0;
  DWORD controlSize = 0;  // cbmxctrl
  DWORD controlId = 0;    // mixerGet/SetControlDetails
  DWORD channels = 0;
  DWORD multipleItems = 0;
  DWORD detailSize = 0;       // cbDetails
  std::vector<DWORD> values;  // the values sent, or the values returned
  DWORD_PTR callback = 0;     // the open calls
  DWORD_PTR instance = 0;
  const void* header = nullptr;  // the wave header calls
  MMRESULT errorCode = 0;        // the error-text calls
};

// A failure to inject: every call of that kind whose record matches each argument that is set
// fails with `result`, without doing its work, `times` times (-1: every time).
struct MmFailure {
  MmCall call = MmCall::kMixerGetNumDevs;
  std::optional<UINT> deviceId;
  std::optional<DWORD> flags;
  std::optional<DWORD> destination;
  std::optional<DWORD> source;
  std::optional<DWORD> lineId;
  std::optional<DWORD> controlId;
  MMRESULT result = MMSYSERR_ERROR;
  int times = -1;
  int skip = 0;  // matching calls that still succeed before the first failure

  // "mixerGetLineInfoA for destination d fails"
  static MmFailure DestinationLineInfo(DWORD destination);
  static MmFailure SourceLineInfo(DWORD destination, DWORD source);
  static MmFailure LineControls(DWORD lineId);
  static MmFailure GetControlDetails(DWORD controlId);
  static MmFailure SetControlDetails(DWORD controlId);
  static MmFailure Call(MmCall call);
};

class SimMultimedia : public Multimedia {
 public:
  // --- The test's side. ---
  // Adds a mixer device; devices are numbered from 0 in the order added. Line identifiers are
  // given as the system does: 0xFFFF0000 + d for destination d, (s << 16) + d for its source s.
  UINT AddMixer(SimMixerDevice device);
  void SetWaveDevices(UINT waveIn, UINT waveOut);
  // The mixer device of the preferred playback device, as mixerGetID gives it for WAVE_MAPPER
  // (and for every wave-out device); 0 until set. One that names no device gives no mixer.
  void SetPreferredMixer(UINT device) { preferredMixer_ = device; }
  void InjectFailure(MmFailure failure);
  void ClearFailures() { failures_.clear(); }

  const std::vector<MmCallRecord>& Calls() const { return calls_; }
  std::vector<MmCallRecord> CallsOf(MmCall call) const;
  void ClearCalls() { calls_.clear(); }

  // Changes a control from outside (another program, a key on the keyboard) and posts
  // MM_MIXM_CONTROL_CHANGE to the callback window of every open handle of that device.
  // With notify false the driver tells nobody, as some mixers never do.
  void ChangeControl(UINT device, DWORD controlId, std::vector<DWORD> values, bool notify = true);
  // The control's values now; empty when the device has no such control.
  std::vector<DWORD> ControlValues(UINT device, DWORD controlId) const;
  static DWORD DestinationLineId(DWORD destination) { return 0xFFFF0000u + destination; }
  static DWORD SourceLineId(DWORD destination, DWORD source) {
    return (source << 16) + destination;
  }
  // The mixer handles open now, in the order they were opened.
  std::vector<HMIXER> OpenMixers() const;

  // Wave devices: the handles open now, and the headers queued on a device.
  std::vector<std::uintptr_t> OpenWaveHandles() const;
  std::vector<WAVEHDR*> QueuedHeaders(std::uintptr_t wave) const;
  // Finishes the first queued header of a wave device as the driver does (WHDR_DONE set, for an
  // input device dwBytesRecorded = bytesRecorded) and posts MM_WIM_DATA or MM_WOM_DONE.
  bool CompleteNextBlock(std::uintptr_t wave, DWORD bytesRecorded = 0);
  // Records `bytes` into the first queued header of an input device (as many as it holds) and
  // finishes it as CompleteNextBlock does.
  bool DeliverRecordedBlock(std::uintptr_t wave, const std::vector<std::uint8_t>& bytes);
  // Records `bytes` into the first queued header of an input device without finishing it: the
  // block in flight, which a reset or a failure gives back with what it holds.
  bool RecordIntoNextBlock(std::uintptr_t wave, const std::vector<std::uint8_t>& bytes);
  // The device fails as a lost sound server's does: every queued header comes back done (an
  // input block with what it holds), and from now on each header queued is refused with
  // `result`; reset, unprepare and close still work.
  bool FailWaveDevice(std::uintptr_t wave, MMRESULT result = MMSYSERR_NODRIVER);
  // The open wave handle of one side (the first opened, if several are); 0 when none is.
  std::uintptr_t OpenWaveHandle(bool input) const;
  // The text that the error-text calls give for a code; codes without one are MMSYSERR_BADERRNUM.
  void SetErrorText(MMRESULT code, std::string text) { errorTexts_[code] = std::move(text); }

  // --- Multimedia. ---
  UINT MixerGetNumDevs() override;
  MMRESULT MixerGetDevCaps(UINT_PTR deviceId, MIXERCAPSA* caps, UINT capsSize) override;
  MMRESULT MixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) override;
  MMRESULT MixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) override;
  MMRESULT MixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls,
                                DWORD flags) override;
  MMRESULT MixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                  DWORD flags) override;
  MMRESULT MixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                  DWORD flags) override;
  MMRESULT MixerClose(HMIXER mixer) override;
  MMRESULT MixerGetID(HMIXEROBJ mixer, UINT* id, DWORD flags) override;

  UINT WaveInGetNumDevs() override;
  UINT WaveOutGetNumDevs() override;
  MMRESULT WaveInOpen(HWAVEIN* wave, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                      DWORD_PTR instance, DWORD flags) override;
  MMRESULT WaveInPrepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) override;
  MMRESULT WaveInUnprepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) override;
  MMRESULT WaveInAddBuffer(HWAVEIN wave, WAVEHDR* header, UINT headerSize) override;
  MMRESULT WaveInStart(HWAVEIN wave) override;
  MMRESULT WaveInReset(HWAVEIN wave) override;
  MMRESULT WaveInClose(HWAVEIN wave) override;
  MMRESULT WaveInGetErrorText(MMRESULT error, char* text, UINT textSize) override;
  MMRESULT WaveOutOpen(HWAVEOUT* wave, UINT deviceId, const WAVEFORMATEX* format,
                       DWORD_PTR callback, DWORD_PTR instance, DWORD flags) override;
  MMRESULT WaveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) override;
  MMRESULT WaveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) override;
  MMRESULT WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) override;
  MMRESULT WaveOutReset(HWAVEOUT wave) override;
  MMRESULT WaveOutClose(HWAVEOUT wave) override;
  MMRESULT WaveOutGetErrorText(MMRESULT error, char* text, UINT textSize) override;

 private:
  struct OpenMixer {
    UINT device = 0;
    HWND callback = nullptr;  // nullptr: opened without CALLBACK_WINDOW
  };
  struct OpenWave {
    bool input = false;
    HWND callback = nullptr;
    std::vector<WAVEHDR*> queue;
    MMRESULT failure = MMSYSERR_NOERROR;  // what a device that has failed answers a queue with
  };
  struct ControlPlace {
    SimMixerLine* line = nullptr;
    SimMixerControl* control = nullptr;
  };

  // Logs the call; returns the injected result if a failure matches, else nullopt.
  std::optional<MMRESULT> Begin(MmCallRecord record);
  MMRESULT Finish(MMRESULT result) { return calls_.back().result = result; }
  const OpenMixer* FindMixer(HMIXEROBJ mixer) const;
  ControlPlace FindControl(UINT device, DWORD controlId);
  // What both details calls check, after logging, before touching the control: an open handle,
  // a whole record, the value flag, a known control. The finished failure, or nullopt.
  std::optional<MMRESULT> FindDetailsControl(HMIXEROBJ mixer, const MIXERCONTROLDETAILS* details,
                                             DWORD flags, DWORD valueFlags, UINT& device,
                                             ControlPlace& place);
  SimMixerLine* FindLine(UINT device, DWORD lineId);
  void PostControlChange(UINT device, DWORD controlId);

  // The fronts of the wave calls: each logs its call and honours an injected failure; a call
  // on a device also refuses a handle that is not open on that side.
  MMRESULT WaveOpenCall(MmCall call, bool input, std::uintptr_t* wave, UINT deviceId,
                        const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                        DWORD flags);
  MMRESULT WaveDeviceCall(const MmCallRecord& record, bool input,
                          const std::function<MMRESULT(std::uintptr_t)>& work);
  MMRESULT ErrorTextCall(MmCall call, MMRESULT error, char* text, UINT textSize);
  MMRESULT WaveOpen(bool input, std::uintptr_t* wave, UINT deviceId, const WAVEFORMATEX* format,
                    DWORD_PTR callback, DWORD flags);
  MMRESULT WavePrepare(bool prepare, std::uintptr_t wave, WAVEHDR* header, UINT headerSize);
  MMRESULT WaveQueue(std::uintptr_t wave, WAVEHDR* header, UINT headerSize);
  MMRESULT WaveReset(std::uintptr_t wave);
  MMRESULT WaveClose(std::uintptr_t wave);
  MMRESULT ErrorText(MMRESULT error, char* text, UINT textSize);
  void PostDone(std::uintptr_t wave, OpenWave& device, WAVEHDR* header);
  OpenWave* FindWave(std::uintptr_t wave, bool input);

  std::vector<SimMixerDevice> mixers_;
  UINT waveIn_ = 0;
  UINT waveOut_ = 0;
  UINT preferredMixer_ = 0;
  std::vector<MmFailure> failures_;
  std::vector<MmCallRecord> calls_;
  std::uintptr_t nextHandle_ = 1;
  std::map<std::uintptr_t, OpenMixer> openMixers_;
  std::map<std::uintptr_t, OpenWave> openWaves_;
  std::map<MMRESULT, std::string> errorTexts_;
};

}  // namespace quenbrel::platform
