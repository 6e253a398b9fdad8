/*
 * Stands in for the Windows multimedia calls, mixer and wave, with devices that exist only in
 * memory. Most calls take one path: a record of the arguments goes to Begin, which logs it and may
 * answer with an injected failure, then the arguments are checked, the state is changed and Finish
 * ends the call with its result. The wave calls for both directions share one set of helpers, told
 * apart by an input flag. Nothing records or plays by itself: a queued block comes back when the
 * test completes it or fails the device, or when the program resets it. The program learns of this
 * by messages to the window it named on opening, so the test must let its message loop run.
 */
#include "platform/sim/sim_multimedia.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace quenbrel::platform {
namespace {

// Handles carry a distinctive low word, so that a test can tell a handle's low word from a line
// number when both arrive in a message.
constexpr std::uintptr_t kHandleBase = 0x00A53100;

// Cuts a long name to fit and fills the rest with zeros, so the text is always terminated: in an
// array of 16, a name of 20 characters keeps its first 15.
template <std::size_t N>
void CopyName(char (&target)[N], const std::string& name) {
  std::size_t length = std::min(name.size(), N - 1);
  std::memcpy(target, name.data(), length);
  std::memset(target + length, 0, N - length);
}

// Handles are compared and looked up as numbers only; nothing in here follows them as pointers.
std::uintptr_t AsHandle(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

// The switch has no default, so a compiler can warn when a new call is added without a name; the
// question mark is for values outside the enumeration.
const char* MmCallName(MmCall call) {
  switch (call) {
    case MmCall::kMixerGetNumDevs:
      return "mixerGetNumDevs";
    case MmCall::kMixerGetDevCaps:
      return "mixerGetDevCapsA";
    case MmCall::kMixerOpen:
      return "mixerOpen";
    case MmCall::kMixerGetLineInfo:
      return "mixerGetLineInfoA";
    case MmCall::kMixerGetLineControls:
      return "mixerGetLineControlsA";
    case MmCall::kMixerGetControlDetails:
      return "mixerGetControlDetailsA";
    case MmCall::kMixerSetControlDetails:
      return "mixerSetControlDetails";
    case MmCall::kMixerClose:
      return "mixerClose";
    case MmCall::kMixerGetID:
      return "mixerGetID";
    case MmCall::kWaveInGetNumDevs:
      return "waveInGetNumDevs";
    case MmCall::kWaveOutGetNumDevs:
      return "waveOutGetNumDevs";
    case MmCall::kWaveInOpen:
      return "waveInOpen";
    case MmCall::kWaveInPrepareHeader:
      return "waveInPrepareHeader";
    case MmCall::kWaveInUnprepareHeader:
      return "waveInUnprepareHeader";
    case MmCall::kWaveInAddBuffer:
      return "waveInAddBuffer";
    case MmCall::kWaveInStart:
      return "waveInStart";
    case MmCall::kWaveInReset:
      return "waveInReset";
    case MmCall::kWaveInClose:
      return "waveInClose";
    case MmCall::kWaveInGetErrorText:
      return "waveInGetErrorTextA";
    case MmCall::kWaveOutOpen:
      return "waveOutOpen";
    case MmCall::kWaveOutPrepareHeader:
      return "waveOutPrepareHeader";
    case MmCall::kWaveOutUnprepareHeader:
      return "waveOutUnprepareHeader";
    case MmCall::kWaveOutWrite:
      return "waveOutWrite";
    case MmCall::kWaveOutReset:
      return "waveOutReset";
    case MmCall::kWaveOutClose:
      return "waveOutClose";
    case MmCall::kWaveOutGetErrorText:
      return "waveOutGetErrorTextA";
  }
  return "?";
}

// The flags are part of the pattern because a source query names a destination as well; without
// them this failure would also hit the queries for that destination's sources.
MmFailure MmFailure::DestinationLineInfo(DWORD destination) {
  MmFailure failure = Call(MmCall::kMixerGetLineInfo);
  failure.flags = MIXER_GETLINEINFOF_DESTINATION;
  failure.destination = destination;
  return failure;
}

// Both numbers are needed, since sources are counted from 0 again under each destination.
MmFailure MmFailure::SourceLineInfo(DWORD destination, DWORD source) {
  MmFailure failure = Call(MmCall::kMixerGetLineInfo);
  failure.flags = MIXER_GETLINEINFOF_SOURCE;
  failure.destination = destination;
  failure.source = source;
  return failure;
}

// No device is named, so the failure fits this line id on whichever mixer the handle belongs to.
MmFailure MmFailure::LineControls(DWORD lineId) {
  MmFailure failure = Call(MmCall::kMixerGetLineControls);
  failure.lineId = lineId;
  return failure;
}

// Reading and setting are separate calls in the log, so a test can make a control unreadable while
// it can still be set, or the reverse.
MmFailure MmFailure::GetControlDetails(DWORD controlId) {
  MmFailure failure = Call(MmCall::kMixerGetControlDetails);
  failure.controlId = controlId;
  return failure;
}

MmFailure MmFailure::SetControlDetails(DWORD controlId) {
  MmFailure failure = Call(MmCall::kMixerSetControlDetails);
  failure.controlId = controlId;
  return failure;
}

// The base of the other makers: sets the call and leaves the remaining fields at their defaults,
// for the caller to narrow down.
MmFailure MmFailure::Call(MmCall call) {
  MmFailure failure;
  failure.call = call;
  return failure;
}

// --- The test's side. ---

UINT SimMultimedia::AddMixer(SimMixerDevice device) {
  // The returned index is the device id that MixerOpen and MixerGetDevCaps expect, so mixers are
  // numbered in the order they are added.
  mixers_.push_back(std::move(device));
  return static_cast<UINT>(mixers_.size() - 1);
}

void SimMultimedia::SetWaveDevices(UINT waveIn, UINT waveOut) {
  waveIn_ = waveIn;
  waveOut_ = waveOut;
}

// The order of injection matters: Begin goes through the list from the front, and the first
// failure that applies decides the result.
void SimMultimedia::InjectFailure(MmFailure failure) { failures_.push_back(failure); }

// Returns copies, so the result stays as it is while later calls extend the log.
std::vector<MmCallRecord> SimMultimedia::CallsOf(MmCall call) const {
  std::vector<MmCallRecord> found;
  for (const MmCallRecord& record : calls_) {
    if (record.call == call) found.push_back(record);
  }
  return found;
}

// Acts as another program that moves a control. The values are taken as given, without the channel
// checks of MixerSetControlDetails, and a wanted notice is posted even when they equal the old
// ones. An unknown control changes nothing.
void SimMultimedia::ChangeControl(UINT device, DWORD controlId, std::vector<DWORD> values,
                                  bool notify) {
  ControlPlace place = FindControl(device, controlId);
  if (place.control == nullptr) return;
  place.control->values = std::move(values);
  if (notify) PostControlChange(device, controlId);
}

std::vector<DWORD> SimMultimedia::ControlValues(UINT device, DWORD controlId) const {
  // FindControl hands out writable pointers and is therefore not const; the cast is only to share
  // its search, and nothing is written through the result.
  ControlPlace place = const_cast<SimMultimedia*>(this)->FindControl(device, controlId);
  return place.control ? place.control->values : std::vector<DWORD>{};
}

std::vector<HMIXER> SimMultimedia::OpenMixers() const {
  std::vector<HMIXER> open;
  for (const auto& [handle, mixer] : openMixers_) open.push_back(reinterpret_cast<HMIXER>(handle));
  return open;
}

std::vector<std::uintptr_t> SimMultimedia::OpenWaveHandles() const {
  std::vector<std::uintptr_t> open;
  for (const auto& [handle, wave] : openWaves_) open.push_back(handle);
  return open;
}

// A copy of the waiting blocks, the next to be completed first. The pointers lead to the program's
// own headers; an unknown handle gives an empty list.
std::vector<WAVEHDR*> SimMultimedia::QueuedHeaders(std::uintptr_t wave) const {
  auto found = openWaves_.find(wave);
  return found == openWaves_.end() ? std::vector<WAVEHDR*>{} : found->second.queue;
}

// Finishes the oldest waiting block. For input the count is held to the buffer's length, so 5000
// bytes reported for a buffer of 4096 become 4096; for output bytesRecorded is ignored.
bool SimMultimedia::CompleteNextBlock(std::uintptr_t wave, DWORD bytesRecorded) {
  auto found = openWaves_.find(wave);
  if (found == openWaves_.end() || found->second.queue.empty()) return false;
  OpenWave& device = found->second;
  WAVEHDR* header = device.queue.front();
  device.queue.erase(device.queue.begin());
  if (device.input) header->dwBytesRecorded = std::min(bytesRecorded, header->dwBufferLength);
  PostDone(wave, device, header);
  return true;
}

// Copies the bytes into the oldest waiting block and completes it. Bytes beyond the buffer's
// length are dropped and not carried into the next block.
bool SimMultimedia::DeliverRecordedBlock(std::uintptr_t wave,
                                         const std::vector<std::uint8_t>& bytes) {
  auto found = openWaves_.find(wave);
  if (found == openWaves_.end() || !found->second.input || found->second.queue.empty()) {
    return false;
  }
  WAVEHDR* header = found->second.queue.front();
  std::size_t n = std::min<std::size_t>(bytes.size(), header->dwBufferLength);
  // An empty vector may give a null pointer, which memcpy must not be handed even for no bytes.
  if (n > 0) std::memcpy(header->lpData, bytes.data(), n);
  return CompleteNextBlock(wave, static_cast<DWORD>(n));
}

// Fills the oldest block but leaves it in the queue, without a done flag or a message, like a
// recording caught halfway. A following WaveInReset hands it back with this byte count, whereas
// CompleteNextBlock would replace the count with its own.
bool SimMultimedia::RecordIntoNextBlock(std::uintptr_t wave,
                                        const std::vector<std::uint8_t>& bytes) {
  OpenWave* device = FindWave(wave, true);
  if (device == nullptr || device->queue.empty()) return false;
  WAVEHDR* header = device->queue.front();
  const std::size_t n = std::min<std::size_t>(bytes.size(), header->dwBufferLength);
  if (n > 0) std::memcpy(header->lpData, bytes.data(), n);
  header->dwBytesRecorded = static_cast<DWORD>(n);
  return true;
}

bool SimMultimedia::FailWaveDevice(std::uintptr_t wave, MMRESULT result) {
  auto found = openWaves_.find(wave);
  if (found == openWaves_.end()) return false;
  // From now on WaveQueue refuses new blocks with this result, while reset, unprepare and close
  // still work, so the program can clean up. A second call with MMSYSERR_NOERROR would lift the
  // failure.
  found->second.failure = result;
  std::vector<WAVEHDR*> queue = std::move(found->second.queue);
  // A vector that was moved from is left in an unspecified state; the clear makes certain that it
  // is empty.
  found->second.queue.clear();
  for (WAVEHDR* header : queue) PostDone(wave, found->second, header);
  return true;
}

// With several devices of one direction open, this gives the first one in the container. Zero
// means none, since handles start at kHandleBase.
std::uintptr_t SimMultimedia::OpenWaveHandle(bool input) const {
  for (const auto& [handle, wave] : openWaves_) {
    if (wave.input == input) return handle;
  }
  return 0;
}

// --- Bookkeeping. ---

std::optional<MMRESULT> SimMultimedia::Begin(MmCallRecord record) {
  // The call is logged before the failures are tried, so calls that are made to fail appear in the
  // log as well.
  calls_.push_back(std::move(record));
  const MmCallRecord& call = calls_.back();
  for (MmFailure& failure : failures_) {
    // A count of 0 is used up, a positive one falls with each hit, and a negative one never runs
    // out.
    if (failure.call != call.call || failure.times == 0) continue;
    // Each field that is set must equal the call's; a field left empty fits any value.
    if (failure.deviceId && *failure.deviceId != call.deviceId) continue;
    if (failure.flags && *failure.flags != call.flags) continue;
    if (failure.destination && *failure.destination != call.destination) continue;
    if (failure.source && *failure.source != call.source) continue;
    if (failure.lineId && *failure.lineId != call.lineId) continue;
    if (failure.controlId && *failure.controlId != call.controlId) continue;
    // Lets the first matching calls through: with skip 2 and times 1, the third matching call
    // fails and the fourth succeeds again. While one failure is skipping, a later one in the list
    // may still apply to the same call.
    if (failure.skip > 0) {
      --failure.skip;
      continue;
    }
    if (failure.times > 0) --failure.times;
    calls_.back().result = failure.result;
    return failure.result;
  }
  return std::nullopt;
}

// Knows only handles that MixerOpen gave out and MixerClose has not taken back; a plain device id
// is not found.
const SimMultimedia::OpenMixer* SimMultimedia::FindMixer(HMIXEROBJ mixer) const {
  auto found = openMixers_.find(AsHandle(mixer));
  return found == openMixers_.end() ? nullptr : &found->second;
}

// Looks at each destination's own controls and then at those of its sources. The first match wins,
// so ids must be unique within a device. The line is returned too, because its channel count
// decides which requests are valid. The pointers lead into mixers_ and must not be kept across
// AddMixer.
SimMultimedia::ControlPlace SimMultimedia::FindControl(UINT device, DWORD controlId) {
  if (device >= mixers_.size()) return {};
  for (SimMixerLine& destination : mixers_[device].destinations) {
    for (SimMixerControl& control : destination.controls) {
      if (control.id == controlId) return {&destination, &control};
    }
    for (SimMixerLine& source : destination.sources) {
      for (SimMixerControl& control : source.controls) {
        if (control.id == controlId) return {&source, &control};
      }
    }
  }
  return {};
}

// Line ids are not stored but worked out from the positions by the same functions that
// MixerGetLineInfo uses, so an id reported there leads back to the same line here.
SimMixerLine* SimMultimedia::FindLine(UINT device, DWORD lineId) {
  if (device >= mixers_.size()) return nullptr;
  auto& destinations = mixers_[device].destinations;
  for (std::size_t d = 0; d < destinations.size(); ++d) {
    if (DestinationLineId(static_cast<DWORD>(d)) == lineId) return &destinations[d];
    for (std::size_t s = 0; s < destinations[d].sources.size(); ++s) {
      if (SourceLineId(static_cast<DWORD>(d), static_cast<DWORD>(s)) == lineId) {
        return &destinations[d].sources[s];
      }
    }
  }
  return nullptr;
}

// Every open handle on the device that has a window is told, including the one through which the
// change was made, so a program hears its own changes too.
void SimMultimedia::PostControlChange(UINT device, DWORD controlId) {
  for (const auto& [handle, mixer] : openMixers_) {
    if (mixer.device == device && mixer.callback != nullptr) {
      PostMessageA(mixer.callback, MM_MIXM_CONTROL_CHANGE, static_cast<WPARAM>(handle),
                   static_cast<LPARAM>(controlId));
    }
  }
}

// --- Mixer. ---

UINT SimMultimedia::MixerGetNumDevs() {
  MmCallRecord record;
  record.call = MmCall::kMixerGetNumDevs;
  // This call returns a count and has no room for an error code, so an injected failure looks like
  // a system without mixers.
  if (Begin(record)) return 0;
  return static_cast<UINT>(mixers_.size());
}

MMRESULT SimMultimedia::MixerGetDevCaps(UINT_PTR deviceId, MIXERCAPSA* caps, UINT capsSize) {
  MmCallRecord record;
  record.call = MmCall::kMixerGetDevCaps;
  record.deviceId = static_cast<UINT>(deviceId);
  record.size = capsSize;
  if (auto failed = Begin(record)) return *failed;
  if (caps == nullptr) return Finish(MMSYSERR_INVALPARAM);
  if (deviceId >= mixers_.size()) return Finish(MMSYSERR_BADDEVICEID);
  const SimMixerDevice& device = mixers_[deviceId];
  MIXERCAPSA full{};
  full.wMid = 1;
  // One more than the index, so that several mixers can be told apart by their product id.
  full.wPid = static_cast<WORD>(deviceId + 1);
  full.vDriverVersion = 0x0100;
  CopyName(full.szPname, device.name);
  full.cDestinations = static_cast<DWORD>(device.destinations.size());
  // Copies no more than the caller has room for: a size of 4 yields just the two 16-bit fields
  // wMid and wPid.
  std::memcpy(caps, &full, std::min<std::size_t>(capsSize, sizeof full));
  return Finish(MMSYSERR_NOERROR);
}

MMRESULT SimMultimedia::MixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR callback,
                                  DWORD_PTR instance, DWORD flags) {
  MmCallRecord record;
  record.call = MmCall::kMixerOpen;
  record.deviceId = deviceId;
  record.callback = callback;
  record.instance = instance;
  record.flags = flags;
  if (auto failed = Begin(record)) return *failed;
  if (mixer == nullptr) return Finish(MMSYSERR_INVALPARAM);
  // Of the ways to call back, only none and a window are played; function, thread and event
  // callbacks are refused.
  if (flags != CALLBACK_NULL && flags != CALLBACK_WINDOW) return Finish(MMSYSERR_INVALFLAG);
  if (deviceId >= mixers_.size()) return Finish(MMSYSERR_BADDEVICEID);
  // Mixer and wave handles draw on the same counter, so a handle of one kind never equals one of
  // the other.
  std::uintptr_t handle = kHandleBase + nextHandle_++;
  HWND window = flags == CALLBACK_WINDOW ? reinterpret_cast<HWND>(callback) : nullptr;
  openMixers_[handle] = {deviceId, window};
  *mixer = reinterpret_cast<HMIXER>(handle);
  // Begin keeps its own copy of the record, so the new handle must be written into the log's entry
  // and not into the local one.
  calls_.back().handle = handle;
  return Finish(MMSYSERR_NOERROR);
}

MMRESULT SimMultimedia::MixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
  MmCallRecord record;
  record.call = MmCall::kMixerGetLineInfo;
  record.handle = AsHandle(mixer);
  record.flags = flags;
  if (line != nullptr) {
    record.size = line->cbStruct;
    record.destination = line->dwDestination;
    // In a destination query the source field is not an input and may hold anything, so it is
    // logged only when it counts.
    if (flags == MIXER_GETLINEINFOF_SOURCE) record.source = line->dwSource;
  }
  if (auto failed = Begin(record)) return *failed;
  const OpenMixer* open = FindMixer(mixer);
  if (open == nullptr) return Finish(MMSYSERR_INVALHANDLE);
  if (line == nullptr || line->cbStruct < sizeof(MIXERLINEA)) return Finish(MMSYSERR_INVALPARAM);
  if (flags != MIXER_GETLINEINFOF_DESTINATION && flags != MIXER_GETLINEINFOF_SOURCE) {
    return Finish(MMSYSERR_NOTSUPPORTED);
  }
  auto& destinations = mixers_[open->device].destinations;
  // The indices are taken out of the structure here because it is cleared before the answer is
  // written.
  DWORD d = line->dwDestination;
  if (d >= destinations.size()) return Finish(MIXERR_INVALLINE);
  const SimMixerLine* found = &destinations[d];
  bool isSource = flags == MIXER_GETLINEINFOF_SOURCE;
  DWORD s = isSource ? line->dwSource : 0;
  if (isSource) {
    if (s >= found->sources.size()) return Finish(MIXERR_INVALLINE);
    found = &found->sources[s];
  }
  // The caller's own size survives the clearing; every other field is either set below or left at
  // zero.
  DWORD cbStruct = line->cbStruct;
  *line = MIXERLINEA{};
  line->cbStruct = cbStruct;
  line->dwDestination = d;
  line->dwSource = s;
  line->dwLineID = isSource ? SourceLineId(d, s) : DestinationLineId(d);
  line->fdwLine = MIXERLINE_LINEF_ACTIVE | (isSource ? MIXERLINE_LINEF_SOURCE : 0);
  line->dwComponentType = found->componentType;
  line->cChannels = found->channels;
  // A program walks the sources from 0 up to this count; a source has no further lines beneath it.
  line->cConnections = isSource ? 0 : static_cast<DWORD>(found->sources.size());
  // MixerGetLineControls accepts exactly this number, so a program has to ask for the line first.
  line->cControls = static_cast<DWORD>(found->controls.size());
  CopyName(line->szShortName, found->name);
  CopyName(line->szName, found->name);
  return Finish(MMSYSERR_NOERROR);
}

MMRESULT SimMultimedia::MixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls,
                                             DWORD flags) {
  MmCallRecord record;
  record.call = MmCall::kMixerGetLineControls;
  record.handle = AsHandle(mixer);
  record.flags = flags;
  if (controls != nullptr) {
    record.size = controls->cbStruct;
    record.lineId = controls->dwLineID;
    record.controls = controls->cControls;
    record.controlSize = controls->cbmxctrl;
  }
  if (auto failed = Begin(record)) return *failed;
  const OpenMixer* open = FindMixer(mixer);
  if (open == nullptr) return Finish(MMSYSERR_INVALHANDLE);
  if (controls == nullptr || controls->cbStruct < sizeof(MIXERLINECONTROLSA)) {
    return Finish(MMSYSERR_INVALPARAM);
  }
  // Only the query for all controls of a line is played; lookup by id or by type is refused.
  if (flags != MIXER_GETLINECONTROLSF_ALL) return Finish(MMSYSERR_NOTSUPPORTED);
  const SimMixerLine* line = FindLine(open->device, controls->dwLineID);
  if (line == nullptr) return Finish(MIXERR_INVALLINE);
  // The count must be exact and the room for each control at least a full MIXERCONTROLA. The check
  // comes before the first write, so a refused call leaves the caller's array untouched.
  if (controls->cControls != line->controls.size() || controls->cbmxctrl < sizeof(MIXERCONTROLA) ||
      controls->pamxctrl == nullptr) {
    return Finish(MMSYSERR_INVALPARAM);
  }
  auto* bytes = reinterpret_cast<unsigned char*>(controls->pamxctrl);
  for (std::size_t i = 0; i < line->controls.size(); ++i) {
    const SimMixerControl& control = line->controls[i];
    MIXERCONTROLA out{};
    out.cbStruct = sizeof(MIXERCONTROLA);
    out.dwControlID = control.id;
    out.dwControlType = control.type;
    // A control with a single value acts on all channels at once, which is what the uniform flag
    // tells the program.
    out.fdwControl = control.values.size() == 1 ? MIXERCONTROL_CONTROLF_UNIFORM : 0;
    CopyName(out.szShortName, control.name);
    CopyName(out.szName, control.name);
    // The minimum stays 0 from the initialisation, so a mute runs from 0 to 1 and the other types
    // from 0 to 65535.
    out.Bounds.dwMaximum = control.type == MIXERCONTROL_CONTROLTYPE_MUTE ? 1 : 65535;
    // The step is the caller's element size, not this structure's: with cbmxctrl at 200, the third
    // control starts at byte 400.
    std::memcpy(bytes + i * controls->cbmxctrl, &out, sizeof out);
  }
  return Finish(MMSYSERR_NOERROR);
}

namespace {
// As the system's mixer: a control is read or set on one channel (all of them as one) or on
// every channel of its line, and on no count in between.
bool AcceptsChannels(const SimMixerLine& line, DWORD channels) {
  // A line of six channels takes 1 or 6 but not 2; zero is refused for every line.
  return channels == 1 || (channels > 1 && channels == line.channels);
}

// The record of a details call: the arguments that matter for it.
MmCallRecord DetailsRecord(MmCall call, HMIXEROBJ mixer, const MIXERCONTROLDETAILS* details,
                           DWORD flags) {
  MmCallRecord record;
  record.call = call;
  record.handle = AsHandle(mixer);
  record.flags = flags;
  // With no details the fields keep their defaults, so even a call with a null pointer can be
  // logged before it is refused.
  if (details != nullptr) {
    record.size = details->cbStruct;
    record.controlId = details->dwControlID;
    record.channels = details->cChannels;
    record.multipleItems = details->cMultipleItems;
    record.detailSize = details->cbDetails;
  }
  return record;
}
}  // namespace

// The checks that reading and setting share, in fixed order: handle, structure, flags, control. An
// empty result means that device and place are filled in and the caller goes on; otherwise the
// call is already finished and its result only needs returning.
std::optional<MMRESULT> SimMultimedia::FindDetailsControl(HMIXEROBJ mixer,
                                                          const MIXERCONTROLDETAILS* details,
                                                          DWORD flags, DWORD valueFlags,
                                                          UINT& device, ControlPlace& place) {
  const OpenMixer* open = FindMixer(mixer);
  if (open == nullptr) return Finish(MMSYSERR_INVALHANDLE);
  if (details == nullptr || details->cbStruct < sizeof(MIXERCONTROLDETAILS)) {
    return Finish(MMSYSERR_INVALPARAM);
  }
  if (flags != valueFlags) return Finish(MMSYSERR_NOTSUPPORTED);
  device = open->device;
  place = FindControl(device, details->dwControlID);
  if (place.control == nullptr) return Finish(MIXERR_INVALCONTROL);
  return std::nullopt;
}

MMRESULT SimMultimedia::MixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                               DWORD flags) {
  if (auto failed = Begin(DetailsRecord(MmCall::kMixerGetControlDetails, mixer, details, flags))) {
    return *failed;
  }
  UINT device = 0;
  ControlPlace place;
  if (auto failed = FindDetailsControl(mixer, details, flags, MIXER_GETCONTROLDETAILSF_VALUE,
                                       device, place)) {
    return *failed;
  }
  const std::vector<DWORD>& values = place.control->values;
  DWORD channels = details->cChannels;
  // The control may hold fewer values than its line has channels: one uniform value on a stereo
  // line can be read with one channel, but not with two.
  if (!AcceptsChannels(*place.line, channels) || channels > values.size() || values.empty() ||
      details->cMultipleItems != 0 || details->cbDetails != sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
      details->paDetails == nullptr) {
    return Finish(MMSYSERR_INVALPARAM);
  }
  // Exactly the channels asked for are written, one 32-bit value each.
  auto* out = static_cast<unsigned char*>(details->paDetails);
  for (DWORD c = 0; c < channels; ++c) {
    std::memcpy(out + c * sizeof(DWORD), &values[c], sizeof(DWORD));
    // Logs what was handed out, so a test can see the values the program was given. A request for
    // one channel of several gets the first channel's value.
    calls_.back().values.push_back(values[c]);
  }
  return Finish(MMSYSERR_NOERROR);
}

MMRESULT SimMultimedia::MixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details,
                                               DWORD flags) {
  MmCallRecord record = DetailsRecord(MmCall::kMixerSetControlDetails, mixer, details, flags);
  // The values are read before Begin, so a set call that is made to fail still shows in the log
  // what it wanted to write. The limit of 64 keeps a wild channel count from reading far beyond
  // the caller's array.
  if (details != nullptr && details->paDetails != nullptr && details->cbDetails == sizeof(DWORD) &&
      details->cChannels <= 64) {
    const auto* in = static_cast<const unsigned char*>(details->paDetails);
    for (DWORD c = 0; c < details->cChannels; ++c) {
      DWORD value = 0;
      std::memcpy(&value, in + c * sizeof(DWORD), sizeof(DWORD));
      record.values.push_back(value);
    }
  }
  if (auto failed = Begin(record)) return *failed;
  UINT device = 0;
  ControlPlace place;
  if (auto failed = FindDetailsControl(mixer, details, flags, MIXER_SETCONTROLDETAILSF_VALUE,
                                       device, place)) {
    return *failed;
  }
  std::vector<DWORD>& values = place.control->values;
  const std::vector<DWORD>& sent = calls_.back().values;
  DWORD channels = details->cChannels;
  // Unread values show up here as well: with a null pointer, a wrong element size or more than 64
  // channels, sent is empty and cannot match the channel count.
  if (!AcceptsChannels(*place.line, channels) || (channels > 1 && channels > values.size()) ||
      values.empty() || details->cMultipleItems != 0 || sent.size() != channels) {
    return Finish(MMSYSERR_INVALPARAM);
  }
  std::vector<DWORD> before = values;
  if (channels == 1) {
    std::fill(values.begin(), values.end(), sent[0]);  // one value sets every channel
  } else {
    // One value for each channel of the line; should the control hold more values than that, the
    // rest stay as they were.
    std::copy(sent.begin(), sent.end(), values.begin());
  }
  MMRESULT result = Finish(MMSYSERR_NOERROR);
  // Setting what is already there posts nothing: a control at {100, 100} set to 100 on one channel
  // stays silent, while 90 turns it into {90, 90} and posts.
  if (values != before) PostControlChange(device, details->dwControlID);
  return result;
}

MMRESULT SimMultimedia::MixerClose(HMIXER mixer) {
  MmCallRecord record;
  record.call = MmCall::kMixerClose;
  record.handle = AsHandle(mixer);
  if (auto failed = Begin(record)) return *failed;
  // The handle is gone after the first close, so closing it again gives an invalid handle, as does
  // any later call with it.
  if (openMixers_.erase(AsHandle(mixer)) == 0) return Finish(MMSYSERR_INVALHANDLE);
  return Finish(MMSYSERR_NOERROR);
}

MMRESULT SimMultimedia::MixerGetID(HMIXEROBJ mixer, UINT* id, DWORD flags) {
  MmCallRecord record;
  record.call = MmCall::kMixerGetID;
  record.handle = AsHandle(mixer);
  record.flags = flags;
  if (id != nullptr) *id = static_cast<UINT>(-1);  // what the caller finds after any failure
  if (auto failed = Begin(record)) return *failed;
  if (id == nullptr) return Finish(MMSYSERR_INVALPARAM);
  // Only the question which mixer belongs to a wave output is played; other object kinds are
  // refused.
  if (flags != MIXER_OBJECTF_WAVEOUT) return Finish(MMSYSERR_INVALFLAG);
  // For this flag the argument is no handle but a wave device's number passed in a handle's type.
  // Cutting it to 32 bits makes WAVE_MAPPER compare equal however it was widened on a 64-bit
  // system.
  const auto wave = static_cast<UINT>(AsHandle(mixer));
  if (wave != WAVE_MAPPER && wave >= waveOut_) return Finish(MMSYSERR_BADDEVICEID);
  if (preferredMixer_ >= mixers_.size()) return Finish(MMSYSERR_NODRIVER);
  *id = preferredMixer_;
  // The log entry gets the id that was found, as the call itself names none.
  calls_.back().deviceId = preferredMixer_;
  return Finish(MMSYSERR_NOERROR);
}

// --- Wave devices. ---

UINT SimMultimedia::WaveInGetNumDevs() {
  MmCallRecord record;
  record.call = MmCall::kWaveInGetNumDevs;
  if (Begin(record)) return 0;
  return waveIn_;
}

UINT SimMultimedia::WaveOutGetNumDevs() {
  MmCallRecord record;
  record.call = MmCall::kWaveOutGetNumDevs;
  if (Begin(record)) return 0;
  return waveOut_;
}

// The direction must fit too: an output handle passed to a waveIn call counts as invalid, although
// it is open.
SimMultimedia::OpenWave* SimMultimedia::FindWave(std::uintptr_t wave, bool input) {
  auto found = openWaves_.find(wave);
  if (found == openWaves_.end() || found->second.input != input) return nullptr;
  return &found->second;
}

// The one way a block goes back to the program, for completion, failure and reset alike. Callers
// take the header off the queue first. The flags change before the message is posted, so its
// handler finds the block done; a device opened without a window gets the flags alone and has to
// look at them. The message carries the header's address, so the program must keep the header
// until it arrives.
void SimMultimedia::PostDone(std::uintptr_t wave, OpenWave& device, WAVEHDR* header) {
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  if (device.callback != nullptr) {
    PostMessageA(device.callback, device.input ? MM_WIM_DATA : MM_WOM_DONE,
                 static_cast<WPARAM>(wave), reinterpret_cast<LPARAM>(header));
  }
}

MMRESULT SimMultimedia::WaveOpen(bool input, std::uintptr_t* wave, UINT deviceId,
                                 const WAVEFORMATEX* format, DWORD_PTR callback, DWORD flags) {
  if (wave == nullptr || format == nullptr) return Finish(MMSYSERR_INVALPARAM);
  UINT count = input ? waveIn_ : waveOut_;
  // Without any device even WAVE_MAPPER fails, and with a different error than an id that is too
  // high.
  if (count == 0) return Finish(MMSYSERR_NODRIVER);
  if (deviceId != WAVE_MAPPER && deviceId >= count) return Finish(MMSYSERR_BADDEVICEID);
  // Only the format tag is looked at; rate, channels and sample size are accepted as they come.
  if (format->wFormatTag != WAVE_FORMAT_PCM) return Finish(WAVERR_BADFORMAT);
  if (flags != CALLBACK_NULL && flags != CALLBACK_WINDOW) return Finish(MMSYSERR_INVALFLAG);
  std::uintptr_t handle = kHandleBase + nextHandle_++;
  HWND window = flags == CALLBACK_WINDOW ? reinterpret_cast<HWND>(callback) : nullptr;
  openWaves_[handle] = {input, window, {}, MMSYSERR_NOERROR};
  *wave = handle;
  calls_.back().handle = handle;
  if (window != nullptr) {
    // Posted, not sent: the program sees the open message when it next takes messages, after this
    // call has returned the handle.
    PostMessageA(window, input ? MM_WIM_OPEN : MM_WOM_OPEN, static_cast<WPARAM>(handle), 0);
  }
  return Finish(MMSYSERR_NOERROR);
}

MMRESULT SimMultimedia::WavePrepare(bool prepare, std::uintptr_t wave, WAVEHDR* header,
                                    UINT headerSize) {
  auto found = openWaves_.find(wave);
  if (found == openWaves_.end()) return Finish(MMSYSERR_INVALHANDLE);
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return Finish(MMSYSERR_INVALPARAM);
  if (prepare) {
    header->dwFlags |= WHDR_PREPARED;
  } else {
    // A block that still waits in the queue cannot be unprepared, so the program has to reset the
    // device or wait for the block first. Unpreparing a header that was never prepared succeeds.
    if ((header->dwFlags & WHDR_INQUEUE) != 0) return Finish(WAVERR_STILLPLAYING);
    header->dwFlags &= ~WHDR_PREPARED;
  }
  return Finish(MMSYSERR_NOERROR);
}

MMRESULT SimMultimedia::WaveQueue(std::uintptr_t wave, WAVEHDR* header, UINT headerSize) {
  auto found = openWaves_.find(wave);
  if (found == openWaves_.end()) return Finish(MMSYSERR_INVALHANDLE);
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return Finish(MMSYSERR_INVALPARAM);
  // The header's own state is judged before the device's failure, so a misused header gets the
  // same error on a failed device as on a working one.
  if ((header->dwFlags & WHDR_PREPARED) == 0) return Finish(WAVERR_UNPREPARED);
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return Finish(WAVERR_STILLPLAYING);
  if (found->second.failure != MMSYSERR_NOERROR) return Finish(found->second.failure);
  // The old done flag is removed, or a program that reuses the header would take the new round for
  // finished already.
  header->dwFlags = (header->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE;
  // Without this a block reset before anything was recorded would come back with the byte count of
  // its previous use.
  if (found->second.input) header->dwBytesRecorded = 0;
  found->second.queue.push_back(header);
  return Finish(MMSYSERR_NOERROR);
}

// Hands back all waiting blocks as done, oldest first, and leaves the device open. This is what
// makes WaveClose possible, and it does not lift a failure set by FailWaveDevice.
MMRESULT SimMultimedia::WaveReset(std::uintptr_t wave) {
  auto found = openWaves_.find(wave);
  if (found == openWaves_.end()) return Finish(MMSYSERR_INVALHANDLE);
  std::vector<WAVEHDR*> queue = std::move(found->second.queue);
  found->second.queue.clear();
  for (WAVEHDR* header : queue) PostDone(wave, found->second, header);
  return Finish(MMSYSERR_NOERROR);
}

MMRESULT SimMultimedia::WaveClose(std::uintptr_t wave) {
  auto found = openWaves_.find(wave);
  if (found == openWaves_.end()) return Finish(MMSYSERR_INVALHANDLE);
  // Closing does not return blocks by itself, so they must have been completed or reset before.
  if (!found->second.queue.empty()) return Finish(WAVERR_STILLPLAYING);
  // Both are copied out because the erase ends the life of the entry, and the close message still
  // needs them.
  bool input = found->second.input;
  HWND window = found->second.callback;
  openWaves_.erase(found);
  if (window != nullptr) {
    PostMessageA(window, input ? MM_WIM_CLOSE : MM_WOM_CLOSE, static_cast<WPARAM>(wave), 0);
  }
  return Finish(MMSYSERR_NOERROR);
}

MMRESULT SimMultimedia::ErrorText(MMRESULT error, char* text, UINT textSize) {
  if (text == nullptr || textSize == 0) return Finish(MMSYSERR_INVALPARAM);
  auto found = errorTexts_.find(error);
  if (found == errorTexts_.end()) {
    // The caller gets an empty text along with the error, not whatever its buffer held before.
    text[0] = '\0';
    return Finish(MMSYSERR_BADERRNUM);
  }
  // One byte is kept for the terminator: a buffer of 8 takes 7 characters, and a buffer of 1 just
  // the terminator.
  std::size_t length = std::min<std::size_t>(found->second.size(), textSize - 1);
  std::memcpy(text, found->second.data(), length);
  text[length] = '\0';
  return Finish(MMSYSERR_NOERROR);
}

namespace {
MmCallRecord WaveRecord(MmCall call, const void* wave, const WAVEHDR* header = nullptr,
                        UINT headerSize = 0) {
  MmCallRecord record;
  record.call = call;
  record.handle = reinterpret_cast<std::uintptr_t>(wave);
  // Only the header's address is kept. It tells a test which block was meant, but what it points
  // to may have changed since the call.
  record.header = header;
  record.size = headerSize;
  return record;
}
}  // namespace

// The start of both open calls. WaveOpen is reached only when no injected failure applies, so a
// failed open uses up no handle and posts no message.
MMRESULT SimMultimedia::WaveOpenCall(MmCall call, bool input, std::uintptr_t* wave, UINT deviceId,
                                     const WAVEFORMATEX* format, DWORD_PTR callback,
                                     DWORD_PTR instance, DWORD flags) {
  MmCallRecord record = WaveRecord(call, nullptr);
  record.deviceId = deviceId;
  record.callback = callback;
  record.instance = instance;
  record.flags = flags;
  if (auto failed = Begin(record)) return *failed;
  return WaveOpen(input, wave, deviceId, format, callback, flags);
}

// The frame for every call on an open wave device: log, injected failure, check of handle and
// direction, and only then the work. An injected failure thus leaves device and header untouched.
// The work must end the call with Finish itself.
MMRESULT SimMultimedia::WaveDeviceCall(const MmCallRecord& record, bool input,
                                       const std::function<MMRESULT(std::uintptr_t)>& work) {
  if (auto failed = Begin(record)) return *failed;
  if (FindWave(record.handle, input) == nullptr) return Finish(MMSYSERR_INVALHANDLE);
  return work(record.handle);
}

// An injected failure returns before the buffer is written, so the caller's text then stays as it
// was.
MMRESULT SimMultimedia::ErrorTextCall(MmCall call, MMRESULT error, char* text, UINT textSize) {
  MmCallRecord record = WaveRecord(call, nullptr);
  record.errorCode = error;
  record.size = textSize;
  if (auto failed = Begin(record)) return *failed;
  return ErrorText(error, text, textSize);
}

MMRESULT SimMultimedia::WaveInOpen(HWAVEIN* wave, UINT deviceId, const WAVEFORMATEX* format,
                                   DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  std::uintptr_t handle = 0;
  MMRESULT result =
      WaveOpenCall(MmCall::kWaveInOpen, true, &handle, deviceId, format, callback, instance, flags);
  // The caller's handle is written only on success; after a failure it keeps its old value.
  if (result == MMSYSERR_NOERROR && wave != nullptr) *wave = reinterpret_cast<HWAVEIN>(handle);
  return result;
}

MMRESULT SimMultimedia::WaveInPrepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) {
  return WaveDeviceCall(WaveRecord(MmCall::kWaveInPrepareHeader, wave, header, headerSize), true,
                        [&](std::uintptr_t w) { return WavePrepare(true, w, header, headerSize); });
}

// Belongs between reset and close: before the reset the block may still be queued, and after the
// close the handle is no longer known.
MMRESULT SimMultimedia::WaveInUnprepareHeader(HWAVEIN wave, WAVEHDR* header, UINT headerSize) {
  return WaveDeviceCall(
      WaveRecord(MmCall::kWaveInUnprepareHeader, wave, header, headerSize), true,
      [&](std::uintptr_t w) { return WavePrepare(false, w, header, headerSize); });
}

// Blocks wait in the order they were added, and the test fills them in that order.
MMRESULT SimMultimedia::WaveInAddBuffer(HWAVEIN wave, WAVEHDR* header, UINT headerSize) {
  return WaveDeviceCall(WaveRecord(MmCall::kWaveInAddBuffer, wave, header, headerSize), true,
                        [&](std::uintptr_t w) { return WaveQueue(w, header, headerSize); });
}

MMRESULT SimMultimedia::WaveInStart(HWAVEIN wave) {
  // No started state is kept: the call is checked and logged, and blocks are filled whenever the
  // test says so. Whether the program started the device shows only in the log.
  return WaveDeviceCall(WaveRecord(MmCall::kWaveInStart, wave), true,
                        [&](std::uintptr_t) { return Finish(MMSYSERR_NOERROR); });
}

// A block that RecordIntoNextBlock filled in part comes back with its bytes; an unfilled one
// reports 0.
MMRESULT SimMultimedia::WaveInReset(HWAVEIN wave) {
  return WaveDeviceCall(WaveRecord(MmCall::kWaveInReset, wave), true,
                        [&](std::uintptr_t w) { return WaveReset(w); });
}

MMRESULT SimMultimedia::WaveInClose(HWAVEIN wave) {
  return WaveDeviceCall(WaveRecord(MmCall::kWaveInClose, wave), true,
                        [&](std::uintptr_t w) { return WaveClose(w); });
}

MMRESULT SimMultimedia::WaveInGetErrorText(MMRESULT error, char* text, UINT textSize) {
  return ErrorTextCall(MmCall::kWaveInGetErrorText, error, text, textSize);
}

// Passing false makes the shared code count the output devices and post the MM_WOM messages
// instead of the MM_WIM ones.
MMRESULT SimMultimedia::WaveOutOpen(HWAVEOUT* wave, UINT deviceId, const WAVEFORMATEX* format,
                                    DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  std::uintptr_t handle = 0;
  MMRESULT result = WaveOpenCall(MmCall::kWaveOutOpen, false, &handle, deviceId, format, callback,
                                 instance, flags);
  if (result == MMSYSERR_NOERROR && wave != nullptr) *wave = reinterpret_cast<HWAVEOUT>(handle);
  return result;
}

MMRESULT SimMultimedia::WaveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) {
  return WaveDeviceCall(WaveRecord(MmCall::kWaveOutPrepareHeader, wave, header, headerSize), false,
                        [&](std::uintptr_t w) { return WavePrepare(true, w, header, headerSize); });
}

MMRESULT SimMultimedia::WaveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) {
  return WaveDeviceCall(
      WaveRecord(MmCall::kWaveOutUnprepareHeader, wave, header, headerSize), false,
      [&](std::uintptr_t w) { return WavePrepare(false, w, header, headerSize); });
}

// Nothing is played and the block's data is not read; the header stays queued until the test
// completes it or the device is failed or reset.
MMRESULT SimMultimedia::WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT headerSize) {
  return WaveDeviceCall(WaveRecord(MmCall::kWaveOutWrite, wave, header, headerSize), false,
                        [&](std::uintptr_t w) { return WaveQueue(w, header, headerSize); });
}

MMRESULT SimMultimedia::WaveOutReset(HWAVEOUT wave) {
  return WaveDeviceCall(WaveRecord(MmCall::kWaveOutReset, wave), false,
                        [&](std::uintptr_t w) { return WaveReset(w); });
}

// The program's order at the end is reset, unprepare, close; a close with blocks still waiting
// gives WAVERR_STILLPLAYING and leaves the device open.
MMRESULT SimMultimedia::WaveOutClose(HWAVEOUT wave) {
  return WaveDeviceCall(WaveRecord(MmCall::kWaveOutClose, wave), false,
                        [&](std::uintptr_t w) { return WaveClose(w); });
}

// Input and output share one table of texts; only the logged call differs, so a failure can be
// injected for one of them alone.
MMRESULT SimMultimedia::WaveOutGetErrorText(MMRESULT error, char* text, UINT textSize) {
  return ErrorTextCall(MmCall::kWaveOutGetErrorText, error, text, textSize);
}

}  // namespace quenbrel::platform
