// The two skin images: BackBitmap, the track, with an empty and a filled half, and SliderBitmap,
// the knob, with an idle and a pressed half. Each comes from its file in the program's folder
// when that exists, otherwise from the built-in skin; for the vertical slider both are turned a
// quarter turn once loaded.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "framework/bitmap.h"

namespace quenbrel {

inline constexpr const char* kBackSkinFileName = "quenbrel_back.bmp";
inline constexpr const char* kSliderSkinFileName = "quenbrel_slider.bmp";

struct SkinBitmaps {
  TBitmap BackBitmap;
  TBitmap SliderBitmap;
};

// Where a damaged skin file is reported (the application's default error report).
using DamageReport = std::function<void(const std::exception& error)>;

// Loads BackBitmap, then SliderBitmap, each from its file in folder (which ends in a separator)
// when the file exists, otherwise from built-in resource 101 or 102. A file that exists but is no
// readable bitmap is handed to report, and its built-in image takes its place. Without a report
// it throws the bitmap's error ("Bitmap image is not valid"); what was loaded before it stays,
// what comes after it is not loaded (an empty bitmap stays 0 by 0).
void LoadSkins(SkinBitmaps& skins, const std::string& folder,
               const DamageReport& report = nullptr);

// Turns both images for the vertical slider (RotateQuarterTurn): the empty track half becomes
// the left half and the filled one the right half, the track's left end its bottom end; the idle
// knob half becomes the bottom half and the pressed one the top half.
void RotateSkins(SkinBitmaps& skins);

// Converts bitmap to 24 bits per pixel and turns it a quarter turn anticlockwise through a
// temporary of swapped size: the pixel at column j, row i goes to column i, row width - 1 - j.
void RotateQuarterTurn(TBitmap& bitmap);

}  // namespace quenbrel
