// The built-in skins, the fallbacks of the two skin files: bitmap resource 101, the track
// (100 by 28: the empty track half on top of the filled one), and 102, the knob (10 by 11: the
// idle knob half left of the pressed one). Each is held as the bytes of an 8-bit bitmap file with
// a colour table, so that it is read by the same decoder as a skin file.
#pragma once

#include <cstdint>
#include <span>

namespace quenbrel {

inline constexpr int kTrackSkinResource = 101;
inline constexpr int kKnobSkinResource = 102;

// The bitmap file of the built-in skin with that resource number. Throws Exception
// ("Resource <n> not found") for any other number.
// On Windows they are the executable's bitmap resources where it has them (quenbrel.exe does).
std::span<const std::uint8_t> BuiltinSkinBmp(int resource);

// The bytes compiled into the program, which the Windows resource script embeds as well.
std::span<const std::uint8_t> CompiledInSkinBmp(int resource);

}  // namespace quenbrel
