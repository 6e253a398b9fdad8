// The script language of quenbrel-sim: set-up lines, then steps that act as the user and the
// world around the plug-in. See docs/sim-scripts.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace quenbrel::sim {

enum class StepKind {
  kWait,
  kPress,
  kMove,
  kRelease,
  kClick,
  kWheel,
  kVolume,
  kMute,
  kAnswer,
  kClose,
  kQueryEndSession,
  kEndSession,
  kSignal,
  kDisplayLost,
  kWindowManagerMove,
  kCaptureLost,
  kServerLost
};
enum class PointerButton { kLeft, kRight, kMiddle };

struct Step {
  StepKind kind = StepKind::kWait;
  std::string text;  // the line as written, for the report
  std::uint32_t milliseconds = 0;
  PointerButton button = PointerButton::kLeft;
  Point at;
  std::uint32_t left = 0, right = 0;
  bool mute = false;
  // kVolume: the mixer tells nobody of the change (a mixer that sends no notifications).
  bool quietly = false;
  // kWheel: which wheel, and the delta in WHEEL_DELTA units per notch (up and right positive).
  bool horizontalWheel = false;
  std::int32_t wheelDelta = 0;
  std::uint32_t notches = 1;
  // kEndSession: the session goes on after all (WM_ENDSESSION with FALSE).
  bool cancelled = false;
};

struct SkinFile {
  std::string which;  // "back" or "slider"
  std::string path;
};

// A line of more channels than any speaker set has is refused in a script.
inline constexpr std::uint32_t kMaxMixerChannels = 18;

struct Script {
  Size screen{1024, 768};
  std::optional<Rect> host;
  std::string hostTitle = "Orvandel";
  bool hostRefusesChildren = false;
  bool standFree = false;  // the program is started with --free
  bool mixer = true;
  std::uint32_t mixerLeft = 0, mixerRight = 0;
  bool mixerMute = false;
  std::uint32_t mixerChannels = 2;  // beyond two, the further channels start at the louder
  std::vector<std::string> iniLines;
  std::vector<SkinFile> skins;
  bool unwritableFolder = false;
  std::vector<Step> steps;
};

// Throws std::runtime_error naming the line for anything it cannot read. Paths of skin files are
// taken relative to baseFolder.
Script ParseScript(std::string_view text, const std::string& baseFolder);

}  // namespace quenbrel::sim
