#include "app/volume_tip.h"

namespace quenbrel {

int VolumePercent(std::uint16_t volume) {
  // v * 100 / 65535 is never a whole number and a half, as 65535 is odd: adding half the
  // divisor before the division rounds to the nearest exactly.
  constexpr std::uint32_t kFull = 65535;
  return static_cast<int>((std::uint32_t{volume} * 200 + kFull) / (2 * kFull));
}

std::string VolumeTipText(std::string_view name, const MasterLineState& state) {
  std::string text(name);
  text += ": ";
  const std::string percent = std::to_string(VolumePercent(state.volume)) + " %";
  switch (state.known) {
    case MasterLineKnown::kNothingYet:
      return {};
    case MasterLineKnown::kNoServer:
      return text + "no sound server";
    case MasterLineKnown::kVolume:
      return text + percent;
    case MasterLineKnown::kVolumeAndMute:
      return text + (state.muted ? "muted (" + percent + ")" : percent);
  }
  return {};
}

}  // namespace quenbrel
