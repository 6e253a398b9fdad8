/*
 * Decodes the two built-in skin bitmaps and compares them pixel by pixel with tables of colours,
 * then checks the error for a number that has no bitmap. The tables are condensed: rows that look
 * alike share an entry, and in the track the columns that look alike share a class. Width and
 * height are asserted before the loops, which run over fixed sizes.
 */
#include "resources/builtin_skins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/bitmap.h"
#include "framework/exception.h"

namespace quenbrel {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kLightGrey = 0xD2D2D2, kMidGrey = 0x9D9D9D,
                        kSkyBlue = 0x65DDFF, kSteelBlue = 0x4BA1B9, kDarkGrey = 0x535353,
                        kBlue = 0x001EFF, kFuchsia = 0xFF00FF;

TBitmap Decode(int resource) {
  TBitmap bitmap;
  bitmap.LoadFromBytes(BuiltinSkinBmp(resource));
  return bitmap;
}

// The track's rows by class, columns by class: x 0, 1, 2, 3 to 96, 97, 98, 99.
struct TrackRows {
  std::vector<int> rows;
  // Indexed by the result of TrackColumnClass, 0 to 6.
  std::uint32_t columns[7];
};

// Maps x from 0 to 99 onto 0 to 6: x 2 gives 2, x 50 gives 3, x 97 gives 97 - 93 = 4 and x 99
// gives 6. A larger x would index past the end of TrackRows::columns.
int TrackColumnClass(int x) { return x <= 2 ? x : x <= 96 ? 3 : x - 93; }

TEST(BuiltinSkins, TrackIsPixelExact) {
  const std::vector<TrackRows> table = {
      {{0, 14}, {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kMidGrey}},
      {{1, 15}, {kWhite, kLightGrey, kLightGrey, kLightGrey, kLightGrey, kLightGrey, kMidGrey}},
      {{2}, {kWhite, kLightGrey, kWhite, kMidGrey, kWhite, kLightGrey, kMidGrey}},
      {{3, 4, 5, 6, 7, 8, 9, 10},
       {kWhite, kLightGrey, kWhite, kLightGrey, kWhite, kLightGrey, kMidGrey}},
      {{11}, {kWhite, kLightGrey, kWhite, kWhite, kWhite, kLightGrey, kMidGrey}},
      {{12, 26}, {kWhite, kLightGrey, kLightGrey, kLightGrey, kLightGrey, kLightGrey, kMidGrey}},
      {{13, 27}, {kWhite, kMidGrey, kMidGrey, kMidGrey, kMidGrey, kMidGrey, kMidGrey}},
      {{16}, {kWhite, kLightGrey, kWhite, kWhite, kSteelBlue, kLightGrey, kMidGrey}},
      {{17, 18, 19, 20, 21, 22, 23, 24},
       {kWhite, kLightGrey, kWhite, kSkyBlue, kSteelBlue, kLightGrey, kMidGrey}},
      {{25}, {kWhite, kLightGrey, kWhite, kSteelBlue, kSteelBlue, kLightGrey, kMidGrey}},
  };
  const TBitmap track = Decode(kTrackSkinResource);
  ASSERT_EQ(track.Width(), 100);
  ASSERT_EQ(track.Height(), 28);
  EXPECT_EQ(track.PixelFormat(), TPixelFormat::pf8bit);
  // Counts the rows the table names, so that a row dropped from it cannot go unnoticed.
  int rowsChecked = 0;
  for (const TrackRows& group : table) {
    for (int y : group.rows) {
      ++rowsChecked;
      for (int x = 0; x < 100; ++x) {
        ASSERT_EQ(track.Pixel(x, y), group.columns[TrackColumnClass(x)])
            << "x " << x << ", y " << y;
      }
    }
  }
  // The groups hold 2 + 2 + 1 + 8 + 1 + 2 + 2 + 1 + 8 + 1 = 28 rows, the full height.
  EXPECT_EQ(rowsChecked, 28);
}

TEST(BuiltinSkins, KnobIsPixelExact) {
  // Zero can serve as the marker because none of the named colours is black.
  constexpr std::uint32_t kBase = 0;  // stands for the half's base colour
  struct KnobRows {
    // Both ends are included: 0, 1 to 7, 8, 9 and 10 cover the 11 rows.
    int first, last;
    std::uint32_t columns[5];
  };
  const std::vector<KnobRows> table = {
      {0, 0, {kWhite, kWhite, kSteelBlue, kFuchsia, kFuchsia}},
      {1, 7, {kSkyBlue, kSkyBlue, kSteelBlue, kFuchsia, kFuchsia}},
      {8, 8, {kSkyBlue, kSkyBlue, kBase, kFuchsia, kFuchsia}},
      {9, 9, {kSteelBlue, kBase, kBase, kBase, kFuchsia}},
      {10, 10, {kBase, kBase, kBase, kBase, kBase}},
  };
  const TBitmap knob = Decode(kKnobSkinResource);
  ASSERT_EQ(knob.Width(), 10);
  ASSERT_EQ(knob.Height(), 11);
  EXPECT_EQ(knob.PixelFormat(), TPixelFormat::pf8bit);
  for (const KnobRows& group : table) {
    for (int y = group.first; y <= group.last; ++y) {
      for (int column = 0; column < 5; ++column) {
        const std::uint32_t c = group.columns[column];
        // One table serves both halves, which differ only in the base colour: at row 10, column 0
        // must be dark grey and column 5 blue, while at row 0 columns 3 and 8 are both fuchsia.
        EXPECT_EQ(knob.Pixel(column, y), c == kBase ? kDarkGrey : c)
            << "idle, " << column << ", " << y;
        EXPECT_EQ(knob.Pixel(5 + column, y), c == kBase ? kBlue : c)
            << "pressed, " << column << ", " << y;
      }
    }
  }
}

TEST(BuiltinSkins, OtherResourceNumbersAreNotFound) {
  try {
    BuiltinSkinBmp(103);
    FAIL() << "resource 103 was found";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Resource 103 not found");
  }
}

}  // namespace
}  // namespace quenbrel
