// The slider's tip: what the master line's state reads as, in words, for a user who rests the
// pointer over the slider.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenbrel {

// What the plug-in knows of the master line.
enum class MasterLineKnown {
  kNothingYet,     // no read made yet: no tip
  kNoServer,       // no audio component, no mixer, or its read failed
  kVolume,         // the volume, but not the mute state (a line without a mute control)
  kVolumeAndMute,  // both
};

struct MasterLineState {
  MasterLineKnown known = MasterLineKnown::kNothingYet;
  std::uint16_t volume = 0;  // what the knob shows
  bool muted = false;
};

// 0..65535 as 0..100, to the nearest (no volume lies exactly halfway between two).
int VolumePercent(std::uint16_t volume);

// "<name>: 83 %", "<name>: muted (83 %)", "<name>: no sound server"; empty for kNothingYet.
std::string VolumeTipText(std::string_view name, const MasterLineState& state);

}  // namespace quenbrel
