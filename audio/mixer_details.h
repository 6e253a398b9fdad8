// TMixDetails: one entry of the mixer side's line table, a singly linked list that holds the
// device entry first, then each destination line followed by its source lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win_types.h"

namespace quenbrel {

// The control identifier that means "the line has no such control".
constexpr DWORD kNoControl = 65535;
// The line numbers of the device entry.
constexpr std::uint16_t kDeviceEntryNumber = 65535;

// LineFlags: set while the line has no mute control; added once per volume control recorded on
// a single-channel line.
constexpr std::uint16_t kLineFlagNoMute = 128;
constexpr std::uint16_t kLineFlagSingleChannelVolume = 64;

struct TMixDetails {
  std::uint16_t Destination = 0;
  std::uint16_t Source = 0;
  std::string Name;
  DWORD VolumeControlID = kNoControl;
  DWORD MuteControlID = kNoControl;
  DWORD PeakMeterControlID = kNoControl;
  std::uint16_t LeftVolume = 0;
  std::uint16_t RightVolume = 0;
  std::uint16_t MeterChannels = 0;
  std::uint16_t LineFlags = 0;
  DWORD Channels = 0;  // the line's cChannels, as the mixer described it when it was appended
  bool Muted = false;
  bool SingleChannel = false;
  bool Speakers = false;
  bool HasControls = false;
  std::unique_ptr<TMixDetails> Next;

  TMixDetails() = default;
  TMixDetails(const TMixDetails&) = delete;
  TMixDetails& operator=(const TMixDetails&) = delete;
  // Releases the entries that follow one at a time, so a long table cannot exhaust the stack.
  ~TMixDetails();
};

// The channels that a read or write of the entry's volume control carries: one on a
// single-channel line, else every channel of the line (the mixer takes no count in between),
// and at least the two of Left and Right.
DWORD VolumeChannels(const TMixDetails& entry);

// The first entry from `table` on with these numbers (the device entry included); nullptr when
// there is none.
const TMixDetails* FindMixDetails(const TMixDetails* table, std::uint16_t destination,
                                  std::uint16_t source);

}  // namespace quenbrel
