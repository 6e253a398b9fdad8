// Work over the rows of a large picture, shared among a few threads. Writing a picture into
// fresh memory is bound by the page faults of its first touch (in a virtual machine also by the
// host's own faults behind them), not by the copying; the cores take those faults side by side.
// Small pictures stay on the calling thread, where a thread would cost more than it saves.
#pragma once

#include <cstdint>
#include <functional>

namespace quenbrel {

// Pictures of fewer bytes than this are written on the calling thread alone.
inline constexpr std::uint64_t kBandedPictureBytes = std::uint64_t{8} << 20;

// Calls work(begin, end) for bands of rows that together cover [0, rows) once each, in no given
// order and, for a picture of kBandedPictureBytes or more, on up to four threads at once; returns
// when every band is done. work must not throw, and bands must not write each other's bytes.
// Where no thread can be started the calling thread does the band itself.
void ForEachRowBand(std::uint64_t rows, std::uint64_t pictureBytes,
                    const std::function<void(std::uint64_t begin, std::uint64_t end)>& work);

// The number of bands ForEachRowBand makes for such a picture on this machine.
unsigned RowBandCount(std::uint64_t rows, std::uint64_t pictureBytes);

}  // namespace quenbrel
