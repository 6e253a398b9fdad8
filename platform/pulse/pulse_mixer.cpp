/*
 * Answers Windows mixer calls from the sound server state that a PulseConnection keeps, and turns
 * that state's changes into mixer messages for windows. Open gives each caller a handle to its own
 * layout of lines; the line and detail calls go through WithHandle, which finds the mixer and runs
 * the call's body under both locks. Reads come from the model, while writes go to the connection,
 * and a volume write is also remembered per line for later reads. The listener methods (Connected
 * to DefaultSinkChanged) queue notices on the connection's thread. The connection's lock is taken
 * before mutex_, the order in which listener calls arrive.
 */
#include "platform/pulse/pulse_mixer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/pulse/fixed_text.h"

namespace quenbrel::platform::pulse {
namespace {

// A control with one value for all channels (the mute switch).
constexpr DWORD kControlUniform = 0x00000001;

// A handle is a number dressed as a pointer: it is the key into handles_ and must not be
// dereferenced.
std::uintptr_t HandleValue(HMIXEROBJ mixer) { return reinterpret_cast<std::uintptr_t>(mixer); }

// Builds the record from nothing but the line's position and the kind, so it needs no lock and no
// server. The id made here is the one that Resolve takes apart again and that PostLine sends in
// control notices.
MIXERCONTROLA DescribeControl(std::size_t line, ControlKind kind) {
  MIXERCONTROLA control{};
  control.cbStruct = sizeof(MIXERCONTROLA);
  // The id encodes both line and kind, so a details call, which names a control but no line, still
  // leads back to its line.
  control.dwControlID = MixerLayout::ControlId(line, kind);
  if (kind == ControlKind::kVolume) {
    control.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    CopyFixedText("Volume", control.szShortName);
    CopyFixedText("Volume", control.szName);
    control.Bounds.dwMinimum = 0;
    control.Bounds.dwMaximum = kMixerVolumeMax;
    control.Metrics.cSteps = kMixerVolumeMax;
  } else {
    control.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    // The uniform flag tells callers that one value covers all channels, which fits
    // SetControlDetails taking the mute state from channel 0 alone.
    control.fdwControl = kControlUniform;
    CopyFixedText("Mute", control.szShortName);
    CopyFixedText("Mute", control.szName);
    control.Bounds.dwMinimum = 0;
    control.Bounds.dwMaximum = 1;
  }
  return control;
}

// The details buffer holds cChannels values of cbDetails bytes each.
DWORD ReadDetail(const MIXERCONTROLDETAILS& details, std::size_t channel) {
  // Copied bytewise because the stride is the caller's and need not keep a DWORD aligned. With
  // cbDetails 8, channel 1 starts at byte 8, and bytes 12 to 15 are left unread. CheckDetails must
  // have passed first, since it ensures a buffer and at least a DWORD per value.
  DWORD value = 0;
  std::memcpy(&value,
              static_cast<const unsigned char*>(details.paDetails) + channel * details.cbDetails,
              sizeof value);
  return value;
}

// Uses the same stride as ReadDetail; bytes of an entry beyond its first DWORD keep what the
// caller had there. The caller of this function bounds the channel by cChannels.
void WriteDetail(const MIXERCONTROLDETAILS& details, std::size_t channel, DWORD value) {
  std::memcpy(static_cast<unsigned char*>(details.paDetails) + channel * details.cbDetails, &value,
              sizeof value);
}

// What both detail calls ask of the record before a control is looked at.
MMRESULT CheckDetails(const MIXERCONTROLDETAILS* details, DWORD flags) {
  // A larger cbStruct is accepted; a smaller one is refused before other fields are read, as they
  // might lie outside the caller's record.
  if (details == nullptr || details->cbStruct < sizeof(MIXERCONTROLDETAILS))
    return MMSYSERR_INVALPARAM;
  if (flags != MIXER_GETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
  // Zero channels are refused here, so the code behind can count on channel 0 being there.
  // Multiple items belong to list-like controls, which DescribeControl never produces.
  if (details->cMultipleItems != 0 || details->cChannels == 0 || details->paDetails == nullptr ||
      details->cbDetails < sizeof(DWORD)) {
    return MMSYSERR_INVALPARAM;
  }
  return MMSYSERR_NOERROR;
}

// The most channel values a request may carry for an object: one per channel, and two even
// on a single-channel line (refused later by the channel rules, not read past); on the line
// that follows the default sink, as many as any sink may have had.
std::size_t MaxRequestChannels(const LayoutLine& line, const ServerObject& object) {
  // The default sink may have changed since the caller learned its channel count. A caller still
  // asking for 6 channels after a move to a stereo sink must get past this limit, so that the rule
  // from CountRule can deal with it.
  if (line.followsDefault) return kMaxServerChannels;
  // A mono object gives max(1, 2) = 2, a stereo one 2, and one with six channels 6.
  return std::max<std::size_t>(object.sides.size(), 2);
}

// The line that follows the default sink keeps serving callers in the channel count they
// learned of an earlier default sink; every other line keeps its own channel rules.
LearnedCounts CountRule(const LayoutLine& line) {
  return line.followsDefault ? LearnedCounts::kServed : LearnedCounts::kRefused;
}

}  // namespace

// What a body run by WithHandle may touch. The references hold only while both locks are held, so
// neither this record nor pointers into the model may be kept after the body returns.
struct PulseMixer::Access {
  OpenMixer& mixer;
  PulseConnection& connection;
  const PulseConnection::Lock& lock;
};

// The control a details call names, its line and the server object behind it, found as both
// details calls find it: an unknown control, or one whose device or stream has gone, fails with
// MIXERR_INVALCONTROL; more channels than the object can answer for, with MMSYSERR_INVALPARAM.
struct PulseMixer::ResolvedControl {
  // Resolve fills these in order and stops at the first failure, so they are to be used only after
  // it has returned MMSYSERR_NOERROR.
  std::optional<ControlRef> control;
  const LayoutLine* line = nullptr;
  const ServerObject* object = nullptr;
};

// Works on the mixer's own layout, taken when it was opened or reattached, but looks the object up
// in the present model. That is how a control the caller has long known can turn out to have
// nothing behind it.
MMRESULT PulseMixer::Resolve(const Access& access, const MIXERCONTROLDETAILS& details,
                             ResolvedControl& out) {
  out.control = access.mixer.layout.Control(details.dwControlID);
  if (!out.control) return MIXERR_INVALCONTROL;
  out.line = &access.mixer.layout.Lines()[out.control->line];
  out.object = access.mixer.layout.Object(out.control->line, access.connection.Model(access.lock));
  if (out.object == nullptr) return MIXERR_INVALCONTROL;
  // Checked before a value is read or written, so a request with a huge cChannels does not make
  // the detail calls walk far through the caller's buffer.
  if (details.cChannels > MaxRequestChannels(*out.line, *out.object)) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

// Until this is called, Open and GetDevCaps answer MMSYSERR_NODRIVER.
void PulseMixer::Attach(PulseConnection* connection) {
  std::lock_guard guard(mutex_);
  connection_ = connection;
}

// Handles stay in the table: they can still be closed, and other calls on them get
// MMSYSERR_NODRIVER rather than MMSYSERR_INVALHANDLE.
void PulseMixer::Detach() {
  std::lock_guard guard(mutex_);
  connection_ = nullptr;
}

// Runs body with the handle's mixer, the connection and its lock. Both locks are held throughout,
// so a body must not call a method that takes mutex_ again, which is not recursive, nor make
// another Lock on the connection.
template <typename Body>
MMRESULT PulseMixer::WithHandle(HMIXEROBJ mixer, Needs needs, Body&& body) {
  PulseConnection* connection = nullptr;
  {
    // Held only to copy the pointer. Keeping mutex_ while waiting for the connection's lock would
    // deadlock with a listener call, which holds that lock and waits for mutex_.
    std::lock_guard guard(mutex_);
    connection = connection_;
  }
  // Declared before the guard below, so that it is destroyed after it: mutex_ is released first,
  // then the connection.
  std::optional<PulseConnection::Lock> lock;
  if (connection != nullptr) lock.emplace(*connection);
  std::lock_guard guard(mutex_);
  auto it = handles_.find(HandleValue(mixer));
  // The handle is judged before the connection, so a bad handle is reported as such even when
  // there is no driver.
  if (it == handles_.end()) return MMSYSERR_INVALHANDLE;
  if (connection == nullptr) return MMSYSERR_NODRIVER;
  // Bodies that need only the layout go on without a server; they must then expect an empty model
  // and objects that are not found.
  if (needs == Needs::kServer && !connection->Alive(*lock)) return MMSYSERR_NODRIVER;
  return body(Access{it->second, *connection, *lock});
}

// Needs no open handle, so it fetches the connection itself, with the same two-step locking as
// WithHandle.
MMRESULT PulseMixer::GetDevCaps(UINT_PTR deviceId, MIXERCAPSA* caps, UINT capsSize) {
  if (deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (caps == nullptr) return MMSYSERR_INVALPARAM;
  PulseConnection* connection = nullptr;
  {
    std::lock_guard guard(mutex_);
    connection = connection_;
  }
  if (connection == nullptr) return MMSYSERR_NODRIVER;
  PulseConnection::Lock lock(*connection);
  const ServerModel& model = connection->Model(lock);
  MIXERCAPSA full{};
  CopyFixedText(model.serverName, full.szPname);
  // Matches what Open would lay out at this moment: the placeholder layout's destinations while no
  // server is connected, the model's otherwise.
  full.cDestinations = connection->Alive(lock) ? MixerLayout::DestinationCount(model)
                                               : MixerLayout::ForAbsentServer().Destinations();
  // Filled in a local record and cut to the caller's size: a shorter buffer gets the leading
  // fields, and a longer one is left untouched past the record.
  std::memcpy(caps, &full, std::min<std::size_t>(capsSize, sizeof full));
  return MMSYSERR_NOERROR;
}

// Takes its layout from the model as it is now; later streams do not appear in it by themselves.
// Arguments are checked before any lock is taken, and *mixer is written only on success.
MMRESULT PulseMixer::Open(HMIXER* mixer, UINT deviceId, DWORD_PTR callback, DWORD flags) {
  if (mixer == nullptr) return MMSYSERR_INVALPARAM;
  if (deviceId != 0) return MMSYSERR_BADDEVICEID;
  // Only window callbacks or none are supported; function, thread and event callbacks end here.
  if (flags != CALLBACK_NULL && flags != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
  if (flags == CALLBACK_WINDOW && callback == 0) return MMSYSERR_INVALPARAM;
  PulseConnection* connection = nullptr;
  {
    std::lock_guard guard(mutex_);
    connection = connection_;
  }
  if (connection == nullptr) return MMSYSERR_NODRIVER;
  // Held until the mixer is in handles_. If it were released between reading the model and the
  // insertion, Connected could run in the gap and miss this mixer, which would keep the layout for
  // an absent server.
  PulseConnection::Lock lock(*connection);
  OpenMixer opened;
  opened.window = flags == CALLBACK_WINDOW ? reinterpret_cast<HWND>(callback) : nullptr;
  // Without a server the mixer is opened all the same, so that it follows one that comes.
  opened.awaitingFirstServer = !connection->Alive(lock);
  opened.layout = connection->Alive(lock) ? MixerLayout::FromModel(connection->Model(lock))
                                          : MixerLayout::ForAbsentServer();
  std::lock_guard guard(mutex_);
  // Numbers are handed out under mutex_, so two threads opening at once get different handles.
  const std::uintptr_t handle = nextHandle_++;
  handles_.emplace(handle, std::move(opened));
  *mixer = reinterpret_cast<HMIXER>(handle);
  return MMSYSERR_NOERROR;
}

// Combines the layout's fixed description with the object's present state. It works without a
// server too, in which case lines whose object is not found are reported as inactive.
MMRESULT PulseMixer::GetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
  if (line == nullptr || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  if (flags != MIXER_GETLINEINFOF_DESTINATION && flags != MIXER_GETLINEINFOF_SOURCE) {
    return MMSYSERR_INVALFLAG;
  }
  return WithHandle(mixer, Needs::kLayoutOnly, [&](Access access) -> MMRESULT {
    const MixerLayout& layout = access.mixer.layout;
    // Sources are addressed by destination and source number, destinations by their number alone;
    // either way the result is a position in Lines().
    const std::optional<std::size_t> position =
        flags == MIXER_GETLINEINFOF_SOURCE ? layout.Source(line->dwDestination, line->dwSource)
                                           : layout.Destination(line->dwDestination);
    if (!position) return MIXERR_INVALLINE;
    const LayoutLine& known = layout.Lines()[*position];
    const ServerModel& model = access.connection.Model(access.lock);
    // A line whose device or stream has gone keeps its description but is no longer active.
    const ServerObject* object = layout.Object(*position, model);
    const bool present = object != nullptr;
    // The line that follows the default sink describes the sink it stands for now.
    const bool current = present && known.followsDefault;
    // With no default sink at the moment, the following line falls back on the label and channel
    // count stored in the layout.
    const std::string& label = current ? object->label : known.label;

    MIXERLINEA filled{};
    // The whole record is overwritten below, so the caller's own size is carried over.
    filled.cbStruct = line->cbStruct;
    filled.dwDestination = known.destination;
    filled.dwSource = known.source.value_or(0);
    // The line id is simply the position, which GetLineControls looks up again and PostLine sends
    // in line notices.
    filled.dwLineID = static_cast<DWORD>(*position);
    filled.fdwLine =
        (present ? MIXERLINE_LINEF_ACTIVE : 0) | (known.source ? MIXERLINE_LINEF_SOURCE : 0);
    filled.dwComponentType = known.componentType;
    filled.cChannels = current ? static_cast<DWORD>(object->sides.size()) : known.channels;
    filled.cConnections = known.connections;
    // Must agree with the kinds listed in GetLineControls: mute is there on each line, volume only
    // where hasVolume is set.
    filled.cControls = known.hasVolume ? 2 : 1;
    CopyFixedText(label, filled.szShortName);
    CopyFixedText(label, filled.szName);
    CopyFixedText(model.serverName, filled.Target.szPname);
    *line = filled;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT PulseMixer::GetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
  if (controls == nullptr || controls->cbStruct < sizeof(MIXERLINECONTROLSA)) {
    return MMSYSERR_INVALPARAM;
  }
  // Only listing all controls of a line is supported; asking for one by id or by type is refused.
  if (flags != MIXER_GETLINECONTROLSF_ALL) return MMSYSERR_INVALFLAG;
  return WithHandle(mixer, Needs::kLayoutOnly, [&](Access access) -> MMRESULT {
    const std::optional<std::size_t> position = access.mixer.layout.LineById(controls->dwLineID);
    if (!position) return MIXERR_INVALLINE;
    std::vector<ControlKind> kinds;
    if (access.mixer.layout.Lines()[*position].hasVolume) kinds.push_back(ControlKind::kVolume);
    kinds.push_back(ControlKind::kMute);
    // The array must have room for the full list: a line with volume needs cControls of at least
    // 2, one without needs 1. Nothing is written when it is too small.
    if (controls->cControls < kinds.size() || controls->cbmxctrl < sizeof(MIXERCONTROLA) ||
        controls->pamxctrl == nullptr) {
      return MMSYSERR_INVALPARAM;
    }
    auto* out = reinterpret_cast<unsigned char*>(controls->pamxctrl);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const MIXERCONTROLA control = DescribeControl(*position, kinds[i]);
      // Entries are placed at the caller's stride, which may exceed the record: with cbmxctrl 200
      // the mute control of a line with volume starts at byte 200.
      std::memcpy(out + i * controls->cbmxctrl, &control, sizeof control);
    }
    return MMSYSERR_NOERROR;
  });
}

// Volume and mute come from the model in memory, without a round trip to the server. kLayoutOnly
// lets the body itself decide what to answer when no server is connected.
MMRESULT PulseMixer::GetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  if (MMRESULT invalid = CheckDetails(details, flags); invalid != MMSYSERR_NOERROR) return invalid;
  return WithHandle(mixer, Needs::kLayoutOnly, [&](Access access) -> MMRESULT {
    if (!access.connection.Alive(access.lock)) {
      // A mixer opened before any server answers each control's first read (the one of whoever
      // lists its controls at opening, and leaves out those it cannot read) as a silent line,
      // so that the controls are kept for the server that comes; every later read fails as
      // without a server, so that nobody takes the silence for the sound card's volume.
      if (!access.mixer.awaitingFirstServer) return MMSYSERR_NODRIVER;
      const std::optional<ControlRef> control = access.mixer.layout.Control(details->dwControlID);
      if (!control) return MIXERR_INVALCONTROL;
      // insert reports false when the id is already in the set, which marks a second read. Once
      // Connected has cleared awaitingFirstServer, a later loss of the server no longer gets this
      // far.
      if (!access.mixer.readSilently.insert(details->dwControlID).second) return MMSYSERR_NODRIVER;
      // There is no object to take a channel count from, so the limit is the two channels that
      // MaxRequestChannels grants at the least.
      if (details->cChannels > 2) return MMSYSERR_INVALPARAM;
      for (std::size_t i = 0; i < details->cChannels; ++i) WriteDetail(*details, i, 0);
      return MMSYSERR_NOERROR;
    }
    ResolvedControl resolved;
    if (MMRESULT failed = Resolve(access, *details, resolved); failed != MMSYSERR_NOERROR) {
      return failed;
    }
    const std::optional<ControlRef>& control = resolved.control;
    const LayoutLine& line = *resolved.line;
    const ServerObject* object = resolved.object;

    if (control->kind == ControlKind::kMute) {
      // One state serves all channels: a request for two on a muted object gets 1 and 1.
      for (std::size_t i = 0; i < details->cChannels; ++i) {
        WriteDetail(*details, i, object->muted ? 1 : 0);
      }
      return MMSYSERR_NOERROR;
    }
    auto remembered = access.mixer.lastWrites.find(control->line);
    // Kind and index must both match, because the line may stand for another object than the one
    // written to, and indices are only compared within a kind. Otherwise ReadVolume gets no
    // earlier write and has the object's state alone to go by.
    const bool sameObject = remembered != access.mixer.lastWrites.end() &&
                            remembered->second.kind == object->kind &&
                            remembered->second.index == object->index;
    const std::optional<std::vector<std::uint16_t>> values =
        ReadVolume(object->volumes, object->sides, details->cChannels,
                   sameObject ? &remembered->second.write : nullptr, CountRule(line));
    if (!values) return MMSYSERR_INVALPARAM;
    for (std::size_t i = 0; i < values->size(); ++i) WriteDetail(*details, i, (*values)[i]);
    return MMSYSERR_NOERROR;
  });
}

// Unlike reading, this needs a connected server. Success means that the model has taken the value
// and the request was sent, not that the server has answered.
MMRESULT PulseMixer::SetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  if (MMRESULT invalid = CheckDetails(details, flags); invalid != MMSYSERR_NOERROR) return invalid;
  return WithHandle(mixer, Needs::kServer, [&](Access access) -> MMRESULT {
    ResolvedControl resolved;
    if (MMRESULT failed = Resolve(access, *details, resolved); failed != MMSYSERR_NOERROR) {
      return failed;
    }
    const std::optional<ControlRef>& control = resolved.control;
    const LayoutLine& line = *resolved.line;
    const ServerObject* object = resolved.object;
    // Copied out because object points into the model, which the write below changes, and the
    // identity is needed again for lastWrites.
    const ObjectKind kind = object->kind;
    const std::uint32_t index = object->index;

    if (control->kind == ControlKind::kMute) {
      // Only the first channel counts, and any nonzero value mutes.
      const bool muted = ReadDetail(*details, 0) != 0;
      return access.connection.SetMute(access.lock, kind, index, muted) ? MMSYSERR_NOERROR
                                                                        : MMSYSERR_ERROR;
    }
    std::vector<std::uint16_t> values;
    for (std::size_t i = 0; i < details->cChannels; ++i) {
      const DWORD value = ReadDetail(*details, i);
      // Compared before the narrowing to 16 bits, which would turn 65536 into 0. One bad channel
      // refuses the whole request, and nothing has been sent by then.
      if (value > kMixerVolumeMax) return MIXERR_INVALVALUE;
      values.push_back(static_cast<std::uint16_t>(value));
    }
    // Maps the mixer's values to one volume per server channel, as SetVolume requires; no plan
    // means that the channel count does not suit the line.
    std::optional<VolumeWrite> write = PlanVolumeWrite(values, object->sides, CountRule(line));
    if (!write) return MMSYSERR_INVALPARAM;
    if (!access.connection.SetVolume(access.lock, kind, index, write->serverVolumes)) {
      return MMSYSERR_ERROR;
    }
    // Remembered only after the send succeeded, so a failed write leaves the earlier entry in
    // place. The move comes last because serverVolumes is still needed for SetVolume.
    access.mixer.lastWrites.insert_or_assign(control->line,
                                             LastWrite{kind, index, std::move(*write)});
    return MMSYSERR_NOERROR;
  });
}

// Needs neither connection nor server, so handles can be closed after Detach. Closing the same
// handle twice gives MMSYSERR_INVALHANDLE the second time.
MMRESULT PulseMixer::Close(HMIXER mixer) {
  std::lock_guard guard(mutex_);
  return handles_.erase(reinterpret_cast<std::uintptr_t>(mixer)) == 1 ? MMSYSERR_NOERROR
                                                                      : MMSYSERR_INVALHANDLE;
}

// Queues one notice, carrying the handle in wParam and an id in lParam: the control's id when a
// control is given, otherwise the line's. Mixers opened without a window are skipped. The caller
// holds mutex_.
void PulseMixer::PostLine(Outbox& outbox, std::uintptr_t handle, const OpenMixer& mixer,
                          std::size_t line, UINT message, std::optional<ControlKind> control) {
  if (mixer.window == nullptr) return;
  // Lets callers announce both kinds for a line without checking; a line with only a mute switch
  // drops the volume notice.
  if (control == ControlKind::kVolume && !mixer.layout.Lines()[line].hasVolume) return;
  const DWORD id = control ? MixerLayout::ControlId(line, *control) : static_cast<DWORD>(line);
  outbox.push_back({mixer.window, message, static_cast<WPARAM>(handle), static_cast<LPARAM>(id)});
}

// Finds the lines by asking the layout what stands behind each one now, so the line that follows
// the default sink is matched by its present sink.
void PulseMixer::PostToLines(Outbox& outbox, std::uintptr_t handle, const OpenMixer& mixer,
                             const ServerModel& model, ObjectKind kind, std::uint32_t index,
                             UINT message, std::optional<ControlKind> control) {
  if (mixer.window == nullptr) return;
  // Goes on after a match, since one object may stand behind more than one line of a layout.
  for (std::size_t line = 0; line < mixer.layout.Lines().size(); ++line) {
    const ServerObject* object = mixer.layout.Object(line, model);
    if (object != nullptr && object->kind == kind && object->index == index) {
      PostLine(outbox, handle, mixer, line, message, control);
    }
  }
}

// Brings open mixers over to the new server in place: their handles stay valid, and their windows
// are told to read again.
void PulseMixer::Connected(Outbox& outbox, const ServerModel& model) {
  std::lock_guard guard(mutex_);
  for (auto& [handle, mixer] : handles_) {
    mixer.awaitingFirstServer = false;
    mixer.layout.Reattach(model);
    // Object numbers start anew on this server, so an old entry could match an unrelated object by
    // kind and index.
    mixer.lastWrites.clear();
    const std::vector<LayoutLine>& lines = mixer.layout.Lines();
    for (std::size_t line = 0; line < lines.size(); ++line) {
      // Destination lines are announced even when nothing stands behind them, as they may have
      // just lost their object; control notices follow only where there is something to read.
      if (!lines[line].source)
        PostLine(outbox, handle, mixer, line, MM_MIXM_LINE_CHANGE, std::nullopt);
      if (mixer.layout.Object(line, model) == nullptr) continue;
      PostLine(outbox, handle, mixer, line, MM_MIXM_CONTROL_CHANGE, ControlKind::kVolume);
      PostLine(outbox, handle, mixer, line, MM_MIXM_CONTROL_CHANGE, ControlKind::kMute);
    }
  }
}

// The two flags are handled apart, so a change of both gives two notices for a line that has both
// controls.
void PulseMixer::ControlsChanged(Outbox& outbox, const ServerModel& model,
                                 const ServerObject& object, bool volumeChanged, bool muteChanged) {
  std::lock_guard guard(mutex_);
  for (const auto& [handle, mixer] : handles_) {
    if (volumeChanged) {
      PostToLines(outbox, handle, mixer, model, object.kind, object.index, MM_MIXM_CONTROL_CHANGE,
                  ControlKind::kVolume);
    }
    if (muteChanged) {
      PostToLines(outbox, handle, mixer, model, object.kind, object.index, MM_MIXM_CONTROL_CHANGE,
                  ControlKind::kMute);
    }
  }
}

void PulseMixer::ObjectAdded(Outbox& outbox, const ServerModel& model, const ServerObject& object) {
  // Only a new playback stream changes something that an existing line shows; new sinks and
  // sources are not announced.
  if (object.kind != ObjectKind::kSinkInput) return;
  std::lock_guard guard(mutex_);
  for (const auto& [handle, mixer] : handles_) {
    // The sink's destination line gained a connection (seen by the next mixer opened).
    PostToLines(outbox, handle, mixer, model, ObjectKind::kSink, object.sink, MM_MIXM_LINE_CHANGE,
                std::nullopt);
  }
}

// Relies on the object still being in the model: were it erased first, the layout could not find
// its line and no notice would go out.
void PulseMixer::ObjectRemoved(Outbox& outbox, const ServerModel& model,
                               const ServerObject& object) {
  std::lock_guard guard(mutex_);
  for (const auto& [handle, mixer] : handles_) {
    PostToLines(outbox, handle, mixer, model, object.kind, object.index, MM_MIXM_LINE_CHANGE,
                std::nullopt);
    // A stream that ends also takes a connection away from its sink, so the sink's line is
    // announced besides the stream's own.
    if (object.kind == ObjectKind::kSinkInput) {
      PostToLines(outbox, handle, mixer, model, ObjectKind::kSink, object.sink, MM_MIXM_LINE_CHANGE,
                  std::nullopt);
    }
  }
}

// The line that follows the default sink now describes and controls another sink (or none):
// its description changed, and where there is a sink its controls are to be read again.
void PulseMixer::DefaultSinkChanged(Outbox& outbox, const ServerModel& model) {
  // Guards handles_ only; the model is already protected by the connection's lock, which the
  // calling thread holds.
  std::lock_guard guard(mutex_);
  for (auto& [handle, mixer] : handles_) {
    const std::vector<LayoutLine>& lines = mixer.layout.Lines();
    for (std::size_t line = 0; line < lines.size(); ++line) {
      if (!lines[line].followsDefault) continue;
      // The remembered write belongs to the earlier sink. Only this line's entry goes; writes on
      // lines with a fixed object stay valid.
      mixer.lastWrites.erase(line);
      PostLine(outbox, handle, mixer, line, MM_MIXM_LINE_CHANGE, std::nullopt);
      // Without a default sink the line notice is enough: a read of its controls would fail with
      // MIXERR_INVALCONTROL.
      if (model.DefaultSink() == nullptr) continue;
      PostLine(outbox, handle, mixer, line, MM_MIXM_CONTROL_CHANGE, ControlKind::kVolume);
      PostLine(outbox, handle, mixer, line, MM_MIXM_CONTROL_CHANGE, ControlKind::kMute);
    }
  }
}

}  // namespace quenbrel::platform::pulse
