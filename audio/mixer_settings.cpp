#include "audio/mixer_settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/audio.h"

namespace quenbrel {
namespace {

// The platform's text up to its first zero byte, never past the field.
template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

std::uint16_t LowWord(std::uintmax_t value) { return static_cast<std::uint16_t>(value & 0xFFFFu); }

}  // namespace

bool TMixerSettings::OpenMixer(std::int32_t deviceId) {
  ReleaseMixer();  // the table is empty for every caller; an open mixer would otherwise be lost
  TMixDetails* current = nullptr;
  if (mixerGetNumDevs() == 0) return false;

  // The identifier goes to the system as the unsigned number of the same bits.
  auto device = static_cast<UINT>(deviceId);
  MIXERCAPSA caps{};
  mixerGetDevCapsA(device, &caps, sizeof caps);

  if (mixerOpen(&MixerHandle, device, reinterpret_cast<DWORD_PTR>(MixerWindow), 0,
                CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
    return false;
  }
  AddDetail(kDetailDevice, current, 0, TextOf(caps.szPname), 0, 0, 0, false, false);
  if (caps.cDestinations == 0) return false;

  auto* mixer = reinterpret_cast<HMIXEROBJ>(MixerHandle);
  for (DWORD d = 0; d < caps.cDestinations; ++d) {
    MIXERLINEA destination{};
    destination.cbStruct = sizeof destination;
    destination.dwDestination = d;
    destination.dwSource = 0;
    if (mixerGetLineInfoA(mixer, &destination, MIXER_GETLINEINFOF_DESTINATION) !=
        MMSYSERR_NOERROR) {
      return false;
    }
    bool speakers = destination.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    AddLine(current, destination, speakers);
    for (DWORD s = 0; s < destination.cConnections; ++s) {
      MIXERLINEA source{};
      source.cbStruct = sizeof source;
      source.dwDestination = d;
      source.dwSource = s;
      if (mixerGetLineInfoA(mixer, &source, MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR) {
        return false;
      }
      AddLine(current, source, speakers);
    }
  }
  return true;
}

bool TMixerSettings::AddLine(TMixDetails*& current, const MIXERLINEA& line, bool speakers) {
  AddDetail(kDetailLine, current, LowWord(line.dwDestination), TextOf(line.szName), 0, 0, 0, false,
            speakers);
  current->Channels = line.cChannels;
  if (line.cControls == 0) return true;

  std::vector<MIXERCONTROLA> controls(line.cControls);
  MIXERLINECONTROLSA request{};
  request.cbStruct = sizeof request;
  request.dwLineID = line.dwLineID;
  request.cControls = line.cControls;
  request.cbmxctrl = sizeof(MIXERCONTROLA);
  request.pamxctrl = controls.data();
  auto* mixer = reinterpret_cast<HMIXEROBJ>(MixerHandle);
  if (mixerGetLineControlsA(mixer, &request, MIXER_GETLINECONTROLSF_ALL) != MMSYSERR_NOERROR) {
    return false;
  }

  bool singleChannel = line.cChannels == 1;
  // The volume and peak-meter reads ask for every channel of the line, so the buffer holds one
  // value per channel, and at least the two that AddDetail takes.
  std::vector<DWORD> values(std::max<DWORD>(line.cChannels, 2), 0);
  auto read = [&](DWORD controlId, DWORD channels) {
    MIXERCONTROLDETAILS details;
    FillControlDetails(details, controlId, channels, values.data());
    return mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
  };
  for (const MIXERCONTROLA& control : controls) {
    switch (control.dwControlType) {
      case MIXERCONTROL_CONTROLTYPE_VOLUME:
        if (read(control.dwControlID, line.cChannels)) {
          AddDetail(kDetailVolume, current, 0, "", control.dwControlID, values[0], values[1],
                    singleChannel, false);
        }
        break;
      case MIXERCONTROL_CONTROLTYPE_MUTE:
        if (read(control.dwControlID, 1)) {
          AddDetail(kDetailMute, current, 0, "", control.dwControlID, values[0], 0, false, false);
        }
        break;
      case MIXERCONTROL_CONTROLTYPE_PEAKMETER:
        if (read(control.dwControlID, line.cChannels)) {
          AddDetail(kDetailPeakMeter, current, 0, "", control.dwControlID, values[0], values[1],
                    singleChannel, false);
        }
        break;
      default:
        break;
    }
  }
  return true;
}

void TMixerSettings::AddDetail(std::uint16_t kind, TMixDetails*& Current, std::uint16_t Destination,
                               const std::string& Name, DWORD ControlID, DWORD Value1, DWORD Value2,
                               bool SingleChannel, bool Speakers) {
  if (kind == kDetailDevice) {
    auto entry = std::make_unique<TMixDetails>();
    entry->Destination = kDeviceEntryNumber;
    entry->Source = kDeviceEntryNumber;
    entry->Name = Name;
    entry->Speakers = Speakers;
    LineTable = std::move(entry);
    Current = LineTable.get();
    return;
  }
  if (Current == nullptr || kind > kDetailPeakMeter) return;
  TMixDetails& entry = *Current;
  switch (kind) {
    case kDetailLine: {
      auto line = std::make_unique<TMixDetails>();
      line->Destination = Destination;
      // Numbered on from the entry before while it belongs to the same destination.
      line->Source = entry.Destination == Destination
                         ? static_cast<std::uint16_t>(std::uint32_t{entry.Source} + 1u)
                         : 0;
      line->Name = Name;
      line->LineFlags = kLineFlagNoMute;
      line->Speakers = Speakers;
      entry.Next = std::move(line);
      Current = entry.Next.get();
      break;
    }
    case kDetailMute:
      if (entry.MuteControlID != kNoControl) break;  // the first mute control stays
      entry.MuteControlID = ControlID;
      entry.Muted = Value1 != 0;
      entry.HasControls = true;
      entry.LineFlags = static_cast<std::uint16_t>(entry.LineFlags & 127u);
      break;
    case kDetailVolume:  // each volume control replaces the one before
      entry.VolumeControlID = ControlID;
      entry.LeftVolume = LowWord(Value1);
      if (SingleChannel) {
        entry.SingleChannel = true;
        entry.LineFlags = static_cast<std::uint16_t>(std::uint32_t{entry.LineFlags} +
                                                     kLineFlagSingleChannelVolume);
      } else {
        entry.RightVolume = LowWord(Value2);
      }
      entry.HasControls = true;
      break;
    case kDetailPeakMeter:
      entry.PeakMeterControlID = ControlID;
      entry.MeterChannels = SingleChannel ? 1 : 2;
      break;
    default:
      break;
  }
}

void TMixerSettings::FillControlDetails(MIXERCONTROLDETAILS& details, DWORD controlId,
                                        DWORD channels, DWORD* values) {
  details = MIXERCONTROLDETAILS{};
  // The record's own size: 24 bytes on a 32-bit system, more where paDetails is 64 bits wide.
  details.cbStruct = sizeof(MIXERCONTROLDETAILS);
  details.dwControlID = controlId;
  details.cChannels = channels;
  details.cMultipleItems = 0;
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  details.paDetails = values;
}

std::optional<std::int32_t> TMixerSettings::PreferredDevice() {
  UINT device = 0;
  const auto preferred = reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(WAVE_MAPPER));
  if (mixerGetID(preferred, &device, MIXER_OBJECTF_WAVEOUT) != MMSYSERR_NOERROR) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(device);
}

void TMixerSettings::Reopen(std::int32_t deviceId) {
  ReleaseMixer();
  OpenDeviceID = deviceId;
  if (OpenMixer(deviceId)) Ready = true;
}

void TMixerSettings::FollowPreferredDevice(bool devicesChanged) {
  if (!FollowsPreferredDevice) return;
  const std::optional<std::int32_t> preferred = PreferredDevice();
  if (!preferred) return;  // nothing better known: the open mixer stays
  if (devicesChanged || *preferred != OpenDeviceID) Reopen(*preferred);
}

void TMixerSettings::ReleaseMixer() {
  if (LineTable) mixerClose(MixerHandle);
  LineTable.reset();
}

bool TMixerSettings::GetVolume(std::uint16_t Destination, std::uint16_t Source, std::uint16_t& Left,
                               std::uint16_t& Right, bool& Mute, std::uint8_t& Flags) {
  if (!Ready) return false;
  FollowPreferredDevice(false);  // the slider reads at each tick: a changed default shows then
  const TMixDetails* entry = FindMixDetails(LineTable.get(), Destination, Source);
  if (entry == nullptr) return false;
  Flags = static_cast<std::uint8_t>(entry->LineFlags & 0xFFu);

  auto* mixer = reinterpret_cast<HMIXEROBJ>(MixerHandle);
  // Channels 0 and 1 are Left and Right; the further ones of a surround line are not reported.
  std::vector<DWORD> values(VolumeChannels(*entry), 0);
  MIXERCONTROLDETAILS details;
  FillControlDetails(details, entry->VolumeControlID, VolumeChannels(*entry), values.data());
  if (mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) !=
      MMSYSERR_NOERROR) {
    Owner->ErrorText = "Volume GetControlError in Mixer";
    return false;
  }
  Left = LowWord(values[0]);
  Right = entry->SingleChannel ? Left : LowWord(values[1]);

  FillControlDetails(details, entry->MuteControlID, 1, values.data());
  if (mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) !=
      MMSYSERR_NOERROR) {
    Owner->ErrorText = "Mute GetControlError in Mixer";
    return false;
  }
  Mute = values[0] != 0;
  return true;
}

bool TMixerSettings::SetVolume(std::uint16_t Destination, std::uint16_t Source, std::uint16_t Left,
                               std::uint16_t Right, bool Mute) {
  if (!Ready) return false;
  const TMixDetails* entry = FindMixDetails(LineTable.get(), Destination, Source);
  if (entry == nullptr) return false;

  auto* mixer = reinterpret_cast<HMIXEROBJ>(MixerHandle);
  MIXERCONTROLDETAILS details;
  if (entry->VolumeControlID < kNoControl) {
    // Every further channel of a surround line follows the louder of Left and Right, so the
    // whole speaker set moves with the knob and none stands out of the front pair's range.
    std::vector<DWORD> values(VolumeChannels(*entry), std::max(Left, Right));
    values[0] = Left;
    if (values.size() > 1) values[1] = Right;
    FillControlDetails(details, entry->VolumeControlID, VolumeChannels(*entry), values.data());
    if (mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR) {
      Owner->ErrorText = "Volume SetControlError in Mixer";
      return false;
    }
  }
  if (entry->MuteControlID >= kNoControl) return true;

  DWORD muteValue[2] = {Mute ? 1u : 0u, 0};
  FillControlDetails(details, entry->MuteControlID, 1, muteValue);
  if (mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR) {
    Owner->ErrorText = "Mute SetControlError in Mixer";
    return false;
  }
  return true;
}

LRESULT TMixerSettings::MixerWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE) {
    // A device came or went; a mixer that failed to open may open now.
    FollowPreferredDevice(true);
    return TRUE;
  }
  if (message != MM_MIXM_CONTROL_CHANGE) return 0;
  if (!Ready || !Owner->OnMixerChange) return 0;
  auto controlId = static_cast<DWORD>(static_cast<std::uintptr_t>(lParam) & 0xFFFFFFFFu);
  {
    // A copy: the handler may assign another one while it runs. It may also free the
    // component, and then nothing of it is touched any more.
    const std::weak_ptr<const int> alive = Owner->Lifetime();
    TNotifyMixerChange handler = Owner->OnMixerChange;
    handler(this, LowWord(wParam), LowWord(static_cast<std::uintptr_t>(lParam)));
    if (alive.expired()) return 0;
  }
  if (controlId == kNoControl) return 0;  // the sentinel names no control
  for (const TMixDetails* entry = LineTable.get(); entry != nullptr; entry = entry->Next.get()) {
    if (entry->VolumeControlID != controlId && entry->MuteControlID != controlId) continue;
    if (TNotifyMixerChange handler = Owner->OnMixerChange) {
      handler(this, entry->Destination, entry->Source);
    }
    break;
  }
  return 0;
}

}  // namespace quenbrel
