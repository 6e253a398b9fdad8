#include "framework/face.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/colors.h"
#include "framework/image.h"

namespace quenbrel {
namespace {

// A 4 by 3 form with two images: a 2 by 2 one of a single colour, the other given per pixel.
struct Form {
  TControl form;
  TImage& lower = CreateComponent<TImage>(form);
  TImage& upper = CreateComponent<TImage>(form);

  Form() {
    form.SetBounds(10, 10, 4, 3);
    lower.SetParent(&form);
    upper.SetParent(&form);
  }
};

void Fill(TImage& image, std::uint32_t rgb) {
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) image.Canvas().SetPixel(x, y, rgb);
  }
}

std::vector<std::uint32_t> Rows(const Framebuffer& face) { return face.pixels; }

TEST(ComposeFace, DrawsImagesInZOrderClippedToTheForm) {
  constexpr std::uint32_t F = 0xF0F0F0, R = 0xFF0000, B = 0x0000FF;
  Form f;
  f.lower.SetBounds(-1, 1, 2, 2);  // sticks out on the left and at the bottom
  Fill(f.lower, R);
  f.upper.SetBounds(0, 2, 5, 5);  // over the lower one, far past the form's corner
  Fill(f.upper, B);
  EXPECT_EQ(Rows(ComposeFace(f.form, clBtnFace)), (std::vector<std::uint32_t>{
                                                      F, F, F, F,  //
                                                      R, F, F, F,  //
                                                      B, B, B, B,  //
                                                  }));
}

TEST(ComposeFace, LeavesOutTransparentPixelsHiddenImagesAndImagesWithoutPicture) {
  constexpr std::uint32_t W = 0xFFFFFF, R = 0xFF0000, K = 0xFF00FF;
  Form f;
  f.lower.SetBounds(0, 0, 4, 3);
  Fill(f.lower, W);
  f.upper.SetBounds(1, 0, 2, 1);
  f.upper.Canvas().SetPixel(0, 0, K);
  f.upper.Canvas().SetPixel(1, 0, R);
  f.upper.SetTransparentColor(clFuchsia);
  EXPECT_EQ(ComposeFace(f.form, clBtnFace).At(1, 0), K);  // keyed out only when transparent
  f.upper.SetTransparent(true);
  EXPECT_EQ(Rows(ComposeFace(f.form, clBtnFace)), (std::vector<std::uint32_t>{
                                                      W, W, R, W,  //
                                                      W, W, W, W,  //
                                                      W, W, W, W,  //
                                                  }));
  f.lower.SetVisible(false);
  EXPECT_EQ(ComposeFace(f.form, clWhite).At(0, 1), 0xFFFFFFu);

  Form empty;
  empty.lower.SetBounds(0, 0, 4, 3);  // never drawn on: shows nothing, not black
  EXPECT_EQ(ComposeFace(empty.form, clBtnFace), Framebuffer(4, 3, 0xF0F0F0));
}

// Every pixel of a row different in each of its channels, at every alignment of the image
// against the face's edge, opaque and with a key: no channel or pixel may trade places.
TEST(ComposeFace, KeepsEachPixelsChannelsInPlaceAtEveryOffset) {
  constexpr int kWidth = 11;  // groups of four and three left over
  constexpr std::uint32_t kKey = 0xFF00FF, kUnder = 0x123456;
  for (int offset = 0; offset < 4; ++offset) {
    for (bool keyed : {false, true}) {
      TControl form;
      form.SetBounds(0, 0, kWidth, 2);
      TImage& under = CreateComponent<TImage>(form);
      under.SetParent(&form);
      under.SetBounds(0, 0, kWidth, 2);
      Fill(under, kUnder);
      TImage& image = CreateComponent<TImage>(form);
      image.SetParent(&form);
      image.SetBounds(-offset, 0, kWidth + offset, 2);  // the first `offset` columns cut off
      auto colour = [](int x, int y) {
        return static_cast<std::uint32_t>(((x * 16 + 1) << 16) | ((y * 32 + x + 2) << 8) | (x + 7));
      };
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < kWidth + offset; ++x) image.Canvas().SetPixel(x, y, colour(x, y));
      }
      image.Canvas().SetPixel(offset + 5, 1, kKey);
      image.SetTransparentColor(clFuchsia);
      image.SetTransparent(keyed);
      const Framebuffer face = ComposeFace(form, clBtnFace);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          std::uint32_t expected = colour(x + offset, y);
          if (y == 1 && x == 5) expected = keyed ? kUnder : kKey;
          EXPECT_EQ(face.At(x, y), expected)
              << "offset " << offset << ", keyed " << keyed << ", at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Colors, ConvertBetweenTColorAndPixels) {
  EXPECT_EQ(ColorToPixel(clFuchsia), 0xFF00FFu);
  EXPECT_EQ(ColorToPixel(0x00332211), 0x112233u);  // TColor holds red in its low byte
  EXPECT_EQ(PixelToColor(0x112233), 0x00332211);
  EXPECT_TRUE(IsSystemColor(clBtnFace));
  EXPECT_FALSE(IsSystemColor(clFuchsia));
  EXPECT_EQ(ColorToPixel(clBtnFace), 0xF0F0F0u);  // what the simulated (and x11) desktop gives
}

}  // namespace
}  // namespace quenbrel
