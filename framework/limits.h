// The limits on outside input, in one place. Every reader checks them before it allocates, and
// answers with its format's own error beyond them, never with an allocation the machine cannot
// give.
#pragma once

#include <cstdint>

namespace quenbrel::limits {

// A skin bitmap: each side, and the whole picture (a 32-bit 8192x8192 picture is 256 MB).
inline constexpr std::int64_t kMaxSkinSide = 16384;
inline constexpr std::uint64_t kMaxSkinPixels = std::uint64_t{1} << 26;

// The face the framework composes for one window (the window may be as wide as the screen).
inline constexpr std::int64_t kMaxFaceSide = 32768;
inline constexpr std::uint64_t kMaxFacePixels = std::uint64_t{1} << 26;

// The settings file: a hand-edited file of a few lines. A larger one is read as missing (every
// key takes its default) and is not rewritten.
inline constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t{1} << 20;

// A WAV file: the bytes before its first sample (RIFF header, fmt chunk and any other chunks
// ahead of the data chunk) that the reader looks through.
inline constexpr std::uint64_t kMaxWaveHeaderBytes = std::uint64_t{1} << 20;

}  // namespace quenbrel::limits
