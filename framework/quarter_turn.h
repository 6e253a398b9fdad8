// The quarter turn anticlockwise of a picture of 24-bit pixels: the pixel at column j of source
// row i goes to column i of target row width - 1 - j. The picture is walked in square tiles
// small enough that a tile's source and target rows stay in the first-level cache together, so
// that the column-wise half of the copy does not miss the cache on every pixel.
#pragma once

#include <cstdint>
#include <span>

#include "framework/bitmap.h"

namespace quenbrel {

// Turns bitmap's picture; its pixel format becomes pf24bit.
void TurnQuarterAnticlockwise(TBitmap& bitmap);

// sourceRows: the source's rows from the top, each `width` pixels; targetRows: `width` rows of
// sourceRows.size() pixels each. No row of one may overlap a row of the other.
void TurnRowsQuarterAnticlockwise(std::span<const std::uint8_t* const> sourceRows,
                                  std::span<std::uint8_t* const> targetRows, int width);

}  // namespace quenbrel
