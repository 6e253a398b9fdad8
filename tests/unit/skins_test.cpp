#include "app/skins.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bmp_fixtures.h"
#include "framework/exception.h"
#include "platform/address_sanitizer.h"
#include "resources/builtin_skins.h"
#include "skin_fixtures.h"

namespace quenbrel {
namespace {

using testing::ColourTable;
using testing::MakeBmp;
using testing::TempFolder;

TBitmap Builtin(int resource) {
  TBitmap bitmap;
  bitmap.LoadFromBytes(BuiltinSkinBmp(resource));
  return bitmap;
}

void ExpectSamePixels(const TBitmap& actual, const TBitmap& expected) {
  ASSERT_EQ(actual.Width(), expected.Width());
  ASSERT_EQ(actual.Height(), expected.Height());
  for (int y = 0; y < expected.Height(); ++y) {
    for (int x = 0; x < expected.Width(); ++x) {
      ASSERT_EQ(actual.Pixel(x, y), expected.Pixel(x, y)) << "at " << x << ", " << y;
    }
  }
}

// A 3x2 picture in 8 bits with a colour table: red green blue over white black grey.
std::vector<std::uint8_t> Pal8Picture() {
  testing::BmpHeader header;
  header.bitsPerPixel = 8;
  header.coloursUsed = 6;
  return MakeBmp(header, ColourTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080}),
                 {
                     3, 4, 5, 0,  // bottom row: white, black, grey, padding
                     0, 1, 2, 0,  // top row: red, green, blue, padding
                 });
}

TEST(LoadSkins, WithoutFilesBothComeFromTheBuiltInResources) {
  TempFolder folder;
  SkinBitmaps skins;
  LoadSkins(skins, folder.Path());
  ExpectSamePixels(skins.BackBitmap, Builtin(kTrackSkinResource));
  ExpectSamePixels(skins.SliderBitmap, Builtin(kKnobSkinResource));
}

TEST(LoadSkins, EachFileReplacesOnlyItsOwnImage) {
  TempFolder folder;
  folder.Write(kSliderSkinFileName, testing::Rgb24Picture());
  SkinBitmaps skins;
  LoadSkins(skins, folder.Path());
  ExpectSamePixels(skins.BackBitmap, Builtin(kTrackSkinResource));
  ASSERT_EQ(skins.SliderBitmap.Width(), 3);
  EXPECT_EQ(skins.SliderBitmap.Pixel(0, 0), 0xFF0000u);

  folder.Write(kBackSkinFileName, Pal8Picture());
  SkinBitmaps both;
  LoadSkins(both, folder.Path());
  EXPECT_EQ(both.BackBitmap.Width(), 3);
  EXPECT_EQ(both.BackBitmap.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(both.SliderBitmap.Width(), 3);
}

TEST(LoadSkins, ADamagedFileStopsTheLoadWhereItIs) {
  struct Case {
    const char* damaged;
    int backWidth;  // what is held afterwards
    int sliderWidth;
  };
  for (const Case& c : {Case{kBackSkinFileName, 0, 0}, Case{kSliderSkinFileName, 100, 0}}) {
    TempFolder folder;
    folder.Write(c.damaged, "BM this is no bitmap");
    SkinBitmaps skins;
    try {
      LoadSkins(skins, folder.Path());
      ADD_FAILURE() << c.damaged << " was read";
    } catch (const EInvalidGraphic& error) {
      EXPECT_EQ(error.Message(), "Bitmap image is not valid");
    }
    EXPECT_EQ(skins.BackBitmap.Width(), c.backWidth) << c.damaged;
    EXPECT_EQ(skins.SliderBitmap.Width(), c.sliderWidth) << c.damaged;
    EXPECT_EQ(skins.SliderBitmap.Height(), 0) << c.damaged;
  }
}

// Small files whose headers claim pictures no skin may be: each is refused as damaged before
// its picture is allocated, so the plug-in shows its damaged-skin report.
#if !defined(_WIN32)
// Memory the machine cannot give while a skin is decoded is one more damaged skin: reported as
// the bitmap's error, and the built-in skin takes its place. A run-length file of 557 KB paints
// the largest picture the limits accept (8192 by 8192); the load runs in a child whose address
// space leaves no room for its pixels.
TEST(LoadSkins, MemoryThatCannotBeHadIsOneMoreDamagedSkin) {
#if defined(QUENBREL_ADDRESS_SANITIZER)
  GTEST_SKIP() << "an address-space limit leaves the sanitizer's shadow memory no room";
#else
  testing::BmpHeader largest;
  largest.width = 8192;
  largest.height = 8192;
  largest.bitsPerPixel = 8;
  largest.compression = testing::kRle8;
  testing::Bytes runs;
  for (int row = 0; row < largest.height; ++row) {
    for (int x = 0; x < largest.width; x += 255) runs.U8(std::min(255, largest.width - x)).U8(1);
    runs.U8(0).U8(0);  // end of the row
  }
  runs.U8(0).U8(1);  // end of the picture
  TempFolder folder;
  folder.Write(kBackSkinFileName, MakeBmp(largest, ColourTable({0, 0xFFFFFF}), runs.data()));

  const pid_t child = ::fork();
  if (child == 0) {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages <= 0) ::_exit(2);
    rlimit room{};
    room.rlim_cur = room.rlim_max =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64u << 20);
    if (::setrlimit(RLIMIT_AS, &room) != 0) ::_exit(2);
    SkinBitmaps skins;
    std::string reported;
    try {
      LoadSkins(skins, folder.Path(), [&](const std::exception& error) { reported = error.what(); });
    } catch (...) {
      ::_exit(3);  // the failure escaped the load
    }
    ::_exit(reported == "Bitmap image is not valid" && skins.BackBitmap.Width() == 100 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no limit could be set, 3: the failure escaped";
#endif
}
#endif

TEST(LoadSkins, ASkinBeyondTheLimitsIsRefusedAsDamaged) {
  testing::BmpHeader zeroSide;  // a 24-bit track of 0 by 2,000,000,000 pixels
  zeroSide.width = 0;
  zeroSide.height = 2'000'000'000;
  testing::BmpHeader wideKnob;  // a knob a million pixels wide, one high, in 8 bytes of RLE8
  wideKnob.width = 1'000'000;
  wideKnob.height = 1;
  wideKnob.bitsPerPixel = 8;
  wideKnob.compression = testing::kRle8;
  testing::BmpHeader tallTrack = wideKnob;  // 100x7168, nearly all of it skipped by deltas
  tallTrack.width = 100;
  tallTrack.height = 7168;
  testing::Bytes skipping;
  skipping.U8(100).U8(1).U8(0).U8(0);
  for (int rows = 7167; rows > 0; rows -= 255) skipping.U8(0).U8(2).U8(0).U8(std::min(rows, 255));
  skipping.U8(0).U8(1);
  const struct {
    const char* name;
    const char* file;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"zero side", kBackSkinFileName, MakeBmp(zeroSide, {}, std::vector<std::uint8_t>(2800))},
      {"wide knob", kSliderSkinFileName,
       MakeBmp(wideKnob, ColourTable({0, 0xFFFFFF}), {255, 1, 255, 1, 0, 0, 0, 1})},
      {"amplified RLE", kBackSkinFileName,
       MakeBmp(tallTrack, ColourTable({0, 0xFFFFFF}), skipping.data())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write(c.file, c.bytes);
    SkinBitmaps skins;
    try {
      LoadSkins(skins, folder.Path());
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& error) {
      EXPECT_EQ(error.Message(), "Bitmap image is not valid");
    }
  }
}

TEST(RotateQuarterTurn, TurnsAnticlockwise) {
  TBitmap bitmap;
  bitmap.LoadFromBytes(testing::Rgb24Picture());  // red green blue / white black grey
  RotateQuarterTurn(bitmap);
  ASSERT_EQ(bitmap.Width(), 2);
  ASSERT_EQ(bitmap.Height(), 3);
  // The right column on top, the top row becoming the left column read upwards.
  const std::vector<std::uint32_t> expected = {
      0x0000FF, 0x808080,  // blue, grey
      0x00FF00, 0x000000,  // green, black
      0xFF0000, 0xFFFFFF,  // red, white
  };
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(bitmap.Pixel(x, y), expected[y * 2 + x]) << x << ", " << y;
  }
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
}

// Larger than the turn's tiles in both directions and no multiple of them, with no two pixels
// alike, so that every pixel must land on its own place. The two largest are beyond the size
// from which the target is streamed out: one with rows that start on a cache line, one with
// rows at every 4-byte offset.
TEST(RotateQuarterTurn, EveryPixelOfAPictureOfManyTilesLandsWhereItBelongs) {
  for (const auto& [width, height] : {std::pair{259, 131}, std::pair{1, 300}, std::pair{300, 1},
                                      std::pair{1664, 1792}, std::pair{1703, 1700}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    TBitmap original;
    original.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        original.SetPixel(x, y, static_cast<std::uint32_t>(y * width + x) * 2654435761u >> 8);
      }
    }
    TBitmap turned = original;
    RotateQuarterTurn(turned);
    ASSERT_EQ(turned.Width(), height);
    ASSERT_EQ(turned.Height(), width);
    for (int i = 0; i < height; ++i) {
      for (int j = 0; j < width; ++j) {
        ASSERT_EQ(turned.Pixel(i, width - 1 - j), original.Pixel(j, i)) << j << ", " << i;
      }
    }
  }
}

TEST(RotateQuarterTurn, An8BitAndA24BitFileOfTheSameColoursTurnAlike) {
  TBitmap pal8;
  pal8.LoadFromBytes(Pal8Picture());
  TBitmap rgb24;
  rgb24.LoadFromBytes(testing::Rgb24Picture());
  ASSERT_EQ(pal8.PixelFormat(), TPixelFormat::pf8bit);
  RotateQuarterTurn(pal8);
  RotateQuarterTurn(rgb24);
  EXPECT_EQ(pal8.PixelFormat(), TPixelFormat::pf24bit);
  ExpectSamePixels(pal8, rgb24);
}

TEST(RotateSkins, TurnsTheBuiltInSkinForTheVerticalSlider) {
  SkinBitmaps skins{Builtin(kTrackSkinResource), Builtin(kKnobSkinResource)};
  const SkinBitmaps original{Builtin(kTrackSkinResource), Builtin(kKnobSkinResource)};
  RotateSkins(skins);
  const TBitmap& back = skins.BackBitmap;
  const TBitmap& knob = skins.SliderBitmap;
  ASSERT_EQ(back.Width(), 28);
  ASSERT_EQ(back.Height(), 100);
  ASSERT_EQ(knob.Width(), 11);
  ASSERT_EQ(knob.Height(), 10);
  EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(knob.PixelFormat(), TPixelFormat::pf24bit);
  for (int y = 0; y < 100; ++y) {
    // Empty track half on the left, filled one on the right; the track's left end at the bottom.
    for (int x = 0; x < 14; ++x) {
      ASSERT_EQ(back.Pixel(x, y), original.BackBitmap.Pixel(99 - y, x)) << x << ", " << y;
      ASSERT_EQ(back.Pixel(14 + x, y), original.BackBitmap.Pixel(99 - y, 14 + x)) << x << ", " << y;
    }
  }
  EXPECT_EQ(back.Pixel(20, 50), 0x65DDFFu);  // the sky-blue bar lies in the right half
  EXPECT_EQ(back.Pixel(2, 50), 0x9D9D9Du);   // the sunken groove's shadow in the left half
  for (int y = 0; y < 5; ++y) {
    // Pressed half (blue base) on top, idle half (dark-grey base) at the bottom.
    EXPECT_EQ(knob.Pixel(10, y), 0x001EFFu) << y;
    EXPECT_EQ(knob.Pixel(10, 5 + y), 0x535353u) << y;
  }
}

}  // namespace
}  // namespace quenbrel
