// The limits on outside input, in one place. Every reader checks them before it allocates, and
// answers with its format's own error beyond them, never with an allocation the machine cannot
// give.
#pragma once

#include <cstdint>

namespace quenbrel::limits {

// A skin bitmap: each side, and the whole picture (a 32-bit 8192x8192 picture is 256 MB). Every
// bitmap the program reads is a skin, so these bound the bitmap decoder. A side of 0 is no
// picture at all: such a file is refused as damaged.
inline constexpr std::int64_t kMaxSkinSide = 16384;
inline constexpr std::uint64_t kMaxSkinPixels = std::uint64_t{1} << 26;

// A skin file: the largest picture at four bytes a pixel (32 bits, or a padded 24-bit row one
// pixel wide), with room for its headers, a colour table and a gap before the pixels. A larger
// file is refused before it is read.
inline constexpr std::uint64_t kMaxSkinFileBytes = 4 * kMaxSkinPixels + (std::uint64_t{1} << 16);

// A run-length coded skin: one two-byte run paints at most 255 pixels, so a stream that paints
// its whole picture has at most 127.5 pixels per byte (a 557 KB stream of full runs paints
// 8192x8192). Beyond that only skipped pixels (deltas, early line and picture ends) can make up
// the picture; they are allowed for pictures of up to 2^16 pixels more, the size of a skin
// drawn with transparent areas, not for a few hundred bytes that claim a 100x7168 track.
inline constexpr std::uint64_t kMaxRlePixelsPerByte = 128;
inline constexpr std::uint64_t kMaxRleSkippedPixels = std::uint64_t{1} << 16;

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
