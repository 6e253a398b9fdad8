// The mouse wheel's volume step: one notch (WHEEL_DELTA) is a twentieth of the full range, up or
// right louder; a finer wheel's partial notches step in proportion.
#pragma once

#include <cstdint>

namespace quenbrel {

// volume moved by wheelDelta (in units of WHEEL_DELTA per notch), to the nearest integer (a
// half to the even one), clamped to 0..65535.
std::uint16_t VolumeAfterWheel(std::uint16_t volume, std::int32_t wheelDelta);

}  // namespace quenbrel
