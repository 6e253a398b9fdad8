// The BMP decoder on any bytes: it either refuses them with the bitmap error or gives a picture
// within the skin limits, which TBitmap holds pixel for pixel and turns as the vertical slider
// does.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "app/skins.h"
#include "framework/bitmap.h"
#include "framework/bmp_decoder.h"
#include "framework/exception.h"
#include "framework/limits.h"
#include "fuzz/fuzz_support.h"

namespace {

using quenbrel::fuzz::PropertyBroken;

void CheckDecoded(const quenbrel::DecodedBmp& bmp) {
  namespace limits = quenbrel::limits;
  const std::uint64_t pixels =
      std::uint64_t(std::max(bmp.width, 0)) * std::uint64_t(std::max(bmp.height, 0));
  if (bmp.pixels.size() != pixels) PropertyBroken("the pixel count does not match the size");
  switch (bmp.bitsPerPixel) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      PropertyBroken("an unknown depth " + std::to_string(bmp.bitsPerPixel));
  }
  if (!quenbrel::fuzz::LimitPropertiesOn()) return;
  if (bmp.width <= 0 || bmp.height <= 0) {
    PropertyBroken("a picture with a side of " + std::to_string(bmp.width) + "x" +
                   std::to_string(bmp.height) + " was accepted");
  }
  if (bmp.width > limits::kMaxSkinSide || bmp.height > limits::kMaxSkinSide) {
    PropertyBroken("a side beyond the limit was accepted");
  }
  if (pixels > limits::kMaxSkinPixels) PropertyBroken("more pixels than the limit were accepted");
}

// The corners and the middle: enough to see rows or columns swapped or shifted.
template <class Check>
void ForSamplePixels(int width, int height, Check check) {
  const int xs[] = {0, width / 2, width - 1};
  const int ys[] = {0, height / 2, height - 1};
  for (int y : ys) {
    for (int x : xs) check(x, y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  quenbrel::DecodedBmp bmp;
  try {
    bmp = quenbrel::DecodeBmp(file);
  } catch (const quenbrel::EInvalidGraphic&) {
    quenbrel::TBitmap untouched;
    try {
      untouched.LoadFromBytes(file);
    } catch (const quenbrel::EInvalidGraphic&) {
      if (untouched.Width() != 0 || untouched.Height() != 0) {
        PropertyBroken("a refused load changed the bitmap");
      }
      return 0;
    }
    PropertyBroken("TBitmap accepted what the decoder refused");
  }
  CheckDecoded(bmp);
  if (bmp.pixels.empty()) return 0;  // only where the limit properties are off

  quenbrel::TBitmap bitmap;
  bitmap.LoadFromBytes(file);
  if (bitmap.Width() != bmp.width || bitmap.Height() != bmp.height) {
    PropertyBroken("TBitmap holds another size than the decoder gave");
  }
  const auto at = [&](int x, int y) {
    return bmp.pixels[std::size_t(y) * std::size_t(bmp.width) + std::size_t(x)] & 0xFFFFFFu;
  };
  ForSamplePixels(bmp.width, bmp.height, [&](int x, int y) {
    if (bitmap.Pixel(x, y) != at(x, y)) PropertyBroken("TBitmap holds another colour");
  });

  // A quarter turn anticlockwise: column j, row i goes to column i, row width - 1 - j.
  quenbrel::RotateQuarterTurn(bitmap);
  if (bitmap.Width() != bmp.height || bitmap.Height() != bmp.width) {
    PropertyBroken("the turned bitmap has the wrong size");
  }
  ForSamplePixels(bmp.width, bmp.height, [&](int j, int i) {
    if (bitmap.Pixel(i, bmp.width - 1 - j) != at(j, i)) {
      PropertyBroken("the turn moved a pixel to the wrong place");
    }
  });
  return 0;
}
