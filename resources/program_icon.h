// The program's icon (icon resource 1 of quenbrel.exe, resources/quenbrel.ico), drawn from the
// built-in skin: a piece of the track around the knob at half volume, the filled track left of
// the knob and the empty track right of it, on a transparent square; 16 by 16 pixels and the same
// picture doubled to 32 by 32. The committed file is made by quenbrel-make-icon, and a unit test
// keeps the two equal.
#pragma once

#include <cstdint>
#include <vector>

namespace quenbrel {

// The bytes of the icon file: two 32-bit images with their transparency masks.
std::vector<std::uint8_t> ProgramIconFile();

}  // namespace quenbrel
