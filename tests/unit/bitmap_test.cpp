/*
 * Checks a bitmap that keeps its pixels as rows of blue, green and red bytes: loading it from BMP
 * bytes and files, refusing bad input while the old picture stays, resizing, access at the edges
 * and clipped copying. Many tests build a small bitmap from strings with FromRows, act on it and
 * turn it back into strings with Rows, so that expected pictures read as text. The file tests
 * share a fixture whose temporary folder is made before each test and removed after it.
 */
#include "framework/bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/bmp_encoder.h"
#include "framework/exception.h"
#include "platform/files.h"
#include "tests/unit/bmp_fixtures.h"

namespace quenbrel {
namespace {

using testing::BmpHeader;
using testing::MakeBmp;

// A bitmap whose pixels are the characters of `rows` (one string per row, from the top).
TBitmap FromRows(const std::vector<std::string>& rows) {
  TBitmap bitmap;
  // The first string sets the width, so the others must be at least as long; an empty list makes
  // at(0) throw.
  bitmap.SetSize(static_cast<int>(rows.at(0).size()), static_cast<int>(rows.size()));
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      // The character becomes the blue byte, 'a' giving 0x000061. Going through unsigned char
      // keeps a character above 127 from spreading its sign into green and red.
      bitmap.SetPixel(x, y, static_cast<unsigned char>(rows[y][x]));
    }
  }
  return bitmap;
}

// The reverse of FromRows. Only the low byte of a pixel survives, so a difference in red or green
// does not show here, and black becomes a '\0' character.
std::vector<std::string> Rows(const TBitmap& bitmap) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.Width(); ++x) row += static_cast<char>(bitmap.Pixel(x, y));
    rows.push_back(row);
  }
  return rows;
}

TEST(TBitmap, LoadsPixelsAsRowsFromTheTop) {
  TBitmap bitmap;
  bitmap.LoadFromBytes(testing::Rgb24Picture());
  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(bitmap.Pixel(2, 1), 0x808080u);
  const std::uint8_t* top = bitmap.ScanLine(0);
  EXPECT_EQ(std::vector<std::uint8_t>(top, top + 9),
            (std::vector<std::uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0}));  // blue, green, red
  // The first byte of a row is the blue of its left pixel, so white 0xFFFFFF turns into 0xFFFF12.
  bitmap.ScanLine(1)[0] = 0x12;  // rows are writable in place
  EXPECT_EQ(bitmap.Pixel(0, 1), 0xFFFF12u);
}

TEST(TBitmap, DropsAlphaOfTransparentPixels) {
  BmpHeader h;
  h.headerSize = 108;
  h.compression = testing::kBitFields;
  h.bitsPerPixel = 32;
  h.width = 1;
  h.height = 1;
  h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  TBitmap bitmap;
  // Read as a little-endian number the four bytes are 0x00123456: alpha is 0, and the colour must
  // come through without being blanked.
  bitmap.LoadFromBytes(MakeBmp(h, {}, {0x56, 0x34, 0x12, 0x00}));
  EXPECT_EQ(bitmap.Pixel(0, 0), 0x123456u);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf32bit);
}

TEST(TBitmap, ReportsTheFileDepth) {
  const struct {
    std::uint32_t bits;
    TPixelFormat format;
  } cases[] = {{1, TPixelFormat::pf1bit},   {4, TPixelFormat::pf4bit},
               {8, TPixelFormat::pf8bit},   {16, TPixelFormat::pf16bit},
               {24, TPixelFormat::pf24bit}, {32, TPixelFormat::pf32bit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    BmpHeader h;
    h.width = 1;
    h.height = 1;
    h.bitsPerPixel = c.bits;
    TBitmap bitmap;
    // One pixel of any depth up to 32 bits fits in a row of 4 bytes, so the same pixel data serves
    // each case. Depths up to 8 also need a colour table.
    bitmap.LoadFromBytes(
        MakeBmp(h, c.bits <= 8 ? testing::ColourTable({0}) : std::vector<std::uint8_t>{},
                std::vector<std::uint8_t>(4)));
    EXPECT_EQ(bitmap.PixelFormat(), c.format);
  }
}

TEST(TBitmap, FailedLoadKeepsThePicture) {
  TBitmap bitmap = FromRows({"ab", "cd"});
  // The format differs from the 24 bits of the file, so a failed load that had already taken over
  // the file's format would show.
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  const std::vector<std::uint8_t> whole = testing::Rgb24Picture();
  // A row of three pixels has 9 bytes of colour and 3 of padding, so cutting 4 bytes removes real
  // colour and not just padding.
  const std::vector<std::uint8_t> damaged(whole.begin(), whole.end() - 4);  // last row cut
  try {
    bitmap.LoadFromBytes(damaged);
    FAIL() << "loaded a cut file";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
  EXPECT_EQ(Rows(bitmap), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
}

// A file whose size changed while it was decoded: its bytes may be whole or cut, either way the
// picture is refused as changed and the bitmap keeps its own.
TEST(TBitmap, AFileThatChangedWhileDecodedIsRefused) {
  class Changed final : public files::WholeFile {
   public:
    explicit Changed(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::span<const std::uint8_t> Bytes() const override { return bytes_; }
    bool Intact() const override { return false; }

   private:
    std::vector<std::uint8_t> bytes_;
  };
  const std::vector<std::uint8_t> whole = testing::Rgb24Picture();
  // The whole bytes decode without an error, so only Intact() can reveal the change, and it has to
  // be asked before the picture is taken over. The cut bytes do not decode, and the change must
  // still be the reported detail.
  for (const auto& bytes : {whole, std::vector<std::uint8_t>(whole.begin(), whole.end() - 4)}) {
    SCOPED_TRACE(bytes.size());
    TBitmap bitmap = FromRows({"ab"});
    try {
      bitmap.LoadFromWholeFile(Changed(bytes));
      FAIL() << "loaded a file that changed";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid");
      EXPECT_EQ(e.Detail(), "the file changed while it was read");
    }
    EXPECT_EQ(Rows(bitmap), std::vector<std::string>{"ab"});
  }
}

class TBitmapFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = files::MakeTemporaryFolder("quenbrel-bitmap-test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::filesystem::path dir_;
};

TEST_F(TBitmapFile, LoadsAFile) {
  TBitmap bitmap;
  bitmap.LoadFromFile(Write("skin.bmp", testing::Rgb24Picture()));
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Pixel(1, 0), 0x00FF00u);
}

// Large enough to be decoded straight from the file's mapping where files are mapped.
TEST_F(TBitmapFile, LoadsALargeFileExactly) {
  const int side = 320;
  static_assert(std::uint64_t{320} * 320 * 3 >= files::kMappedFileMinBytes);
  TBitmap picture;
  picture.SetSize(side, side);
  for (int y = 0; y < side; ++y) {
    // x stays below 4096, so y shifted by 12 bits never mixes with it and each pixel has its own
    // value; a row or column in the wrong place therefore shows.
    for (int x = 0; x < side; ++x)
      picture.SetPixel(x, y, static_cast<std::uint32_t>(y) << 12 ^ static_cast<std::uint32_t>(x));
  }
  TBitmap bitmap;
  bitmap.LoadFromFile(Write("large.bmp", EncodeBmp(picture)));
  ASSERT_EQ(bitmap.Width(), side);
  ASSERT_EQ(bitmap.Height(), side);
  for (int y = 0; y < side; ++y)
    ASSERT_EQ(std::memcmp(bitmap.ScanLine(y), picture.ScanLine(y), side * 3), 0) << "row " << y;
}

#ifndef _WIN32
// A mapped file cut short before its picture is decoded: the rows past the cut fault on every
// thread that decodes a band of them, each fault reads as zeros, and the picture is refused as
// changed with the bitmap left as it was.
TEST_F(TBitmapFile, ALargeFileCutShortUnderItsDecodingIsRefused) {
  BmpHeader h;
  h.width = 2048;
  h.height = 1366;  // decoded in bands (framework/row_bands.h)
  const std::vector<std::uint8_t> rows(std::size_t{2048} * 3 * 1366, 0x5A);
  const std::string path = Write("large.bmp", MakeBmp(h, {}, rows));
  std::unique_ptr<const files::WholeFile> file;
  // The file has to be opened at its full length of over 8 MiB and cut only afterwards. Cut first,
  // it would simply be a short file and not one that changed.
  ASSERT_EQ(files::OpenWholeFile(path, file), files::ReadResult::kRead);
  std::filesystem::resize_file(path, 4096);
  TBitmap bitmap = FromRows({"a"});
  try {
    bitmap.LoadFromWholeFile(*file);
    FAIL() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Detail().find("changed"), std::string::npos) << e.Detail();
  }
  EXPECT_EQ(Rows(bitmap), std::vector<std::string>{"a"});
}
#endif

TEST_F(TBitmapFile, UnreadablePathsRaiseAnOpenErrorNamingThem) {
  const std::string missing = (dir_ / "missing.bmp").string();
  const std::string folder = dir_.string();
  // A folder exists but cannot be read as a file; it must raise the same open error as a missing
  // path, not the error for a damaged picture.
  for (const std::string& path : {missing, folder}) {
    SCOPED_TRACE(path);
    TBitmap bitmap = FromRows({"a"});
    try {
      bitmap.LoadFromFile(path);
      FAIL() << "loaded";
    } catch (const EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(Rows(bitmap), std::vector<std::string>{"a"});
  }
}

TEST_F(TBitmapFile, DamagedFileRaisesTheBitmapError) {
  TBitmap bitmap;
  // The file can be read but ends just after its signature, so the error is about the picture and
  // not about opening.
  EXPECT_THROW(bitmap.LoadFromFile(Write("bad.bmp", {'B', 'M', 0, 0})), EInvalidGraphic);
}

TEST(TBitmap, ResizingKeepsTheOverlapAndAddsBlack) {
  TBitmap bitmap = FromRows({"abc", "def"});
  bitmap.SetSize(2, 3);
  EXPECT_EQ(Rows(bitmap), (std::vector<std::string>{"ab", "de", std::string(2, '\0')}));
  // The column cut off by the narrower size does not come back: 'c' and 'f' are now black. The
  // strings need explicit lengths because a literal would otherwise end at its '\0'.
  bitmap.SetWidth(3);
  EXPECT_EQ(Rows(bitmap), (std::vector<std::string>{std::string("ab\0", 3), std::string("de\0", 3),
                                                    std::string(3, '\0')}));
  // A negative height counts as 0 and leaves the width alone.
  bitmap.SetHeight(-5);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 0);
}

TEST(TBitmap, ResizingWithAFillGivesEveryNewPixelThatColour) {
  TBitmap bitmap;
  bitmap.Resize(2, 2, 0x010203);
  bitmap.SetPixel(1, 1, 0xABCDEF);
  bitmap.Resize(5, 3, 0x445566);  // wider and higher: new columns of kept rows, and a new row
  const std::uint32_t expected[3][5] = {{0x010203, 0x010203, 0x445566, 0x445566, 0x445566},
                                        {0x010203, 0xABCDEF, 0x445566, 0x445566, 0x445566},
                                        {0x445566, 0x445566, 0x445566, 0x445566, 0x445566}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(bitmap.Pixel(x, y), expected[y][x]) << x << "," << y;
  }
  bitmap.Resize(2, 2, 0x777777);  // smaller: nothing new
  EXPECT_EQ(bitmap.Pixel(1, 1), 0xABCDEFu);
  EXPECT_EQ(bitmap.Pixel(1, 0), 0x010203u);
  // The row cut off by the smaller size held 0x445566; growing again must give the new fill, not
  // the old contents.
  bitmap.Resize(2, 3, 0x888888);  // only higher: a whole new row
  EXPECT_EQ(bitmap.Pixel(0, 2), 0x888888u);
  EXPECT_EQ(bitmap.Pixel(1, 2), 0x888888u);
}

TEST(TBitmap, PixelsOutsideAreIgnored) {
  TBitmap bitmap = FromRows({"ab"});
  bitmap.SetPixel(-1, 0, 'x');
  bitmap.SetPixel(2, 0, 'x');
  bitmap.SetPixel(0, 1, 'x');
  EXPECT_EQ(Rows(bitmap), std::vector<std::string>{"ab"});
  EXPECT_EQ(bitmap.Pixel(2, 0), 0u);
  EXPECT_EQ(bitmap.Pixel(0, -1), 0u);
  // Reads outside give 0 and writes are dropped, but a row pointer has no such harmless answer, so
  // a row outside raises an error.
  EXPECT_THROW(bitmap.ScanLine(1), EInvalidGraphic);
  EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphic);
}

struct CopyCase {
  const char* name;
  int dx, dy, sx, sy, width, height;
  std::vector<std::string> expected;  // the 3x3 destination afterwards
};

// Source "abc/def/ghi" onto a destination of dots.
const CopyCase kCopies[] = {
    {"Whole", 0, 0, 0, 0, 3, 3, {"abc", "def", "ghi"}},
    {"PartInside", 1, 0, 1, 1, 2, 2, {".ef", ".hi", "..."}},
    {"PastDestinationRightAndBottom", 1, 1, 0, 0, 3, 3, {"...", ".ab", ".de"}},
    {"PastDestinationLeftAndTop", -1, -1, 0, 0, 3, 3, {"ef.", "hi.", "..."}},
    {"PastSourceRight", 0, 0, 1, 0, 3, 3, {"bc.", "ef.", "hi."}},
    {"PastSourceBottom", 0, 0, 0, 2, 3, 3, {"ghi", "...", "..."}},
    {"BeforeSourceLeftAndTop", 0, 0, -1, -1, 3, 3, {"...", ".ab", ".de"}},
    {"ZeroWidth", 0, 0, 0, 0, 0, 3, {"...", "...", "..."}},
    {"NegativeWidth", 2, 0, 2, 0, -2, 3, {"...", "...", "..."}},
    {"NegativeHeight", 0, 2, 0, 2, 3, -2, {"...", "...", "..."}},
    {"EntirelyOutside", 3, 0, 0, 0, 3, 3, {"...", "...", "..."}},
    {"HugeSize", 0, 0, 0, 0, INT_MAX, INT_MAX, {"abc", "def", "ghi"}},
    {"HugeSizeFarLeft", INT_MIN, INT_MIN, 0, 0, INT_MAX, INT_MAX, {"...", "...", "..."}},
    {"HugeSourceOffset", 0, 0, INT_MAX, INT_MAX, INT_MAX, INT_MAX, {"...", "...", "..."}},
    {"NegativeExtremes", INT_MIN, 0, INT_MIN, 0, INT_MAX, 3, {"...", "...", "..."}},
    {"SmallestSize", 0, 0, 0, 0, INT_MIN, INT_MIN, {"...", "...", "..."}},
};

// Clipping one side moves the start on the other. With a destination of -1, -1 the source's first
// row and column fall away and 'e' lands at 0, 0; with a source of -1, -1 'a' lands at 1, 1. The
// extreme rows need sums wider than int: INT_MAX + INT_MAX does not fit, while INT_MIN + INT_MAX
// is -1, which ends left of the bitmap.
TEST(CopyRect, CopiesOnlyWhatLiesInsideBoth) {
  const TBitmap src = FromRows({"abc", "def", "ghi"});
  for (const CopyCase& c : kCopies) {
    SCOPED_TRACE(c.name);
    TBitmap dst = FromRows({"...", "...", "..."});
    CopyRect(dst, c.dx, c.dy, src, c.sx, c.sy, c.width, c.height);
    EXPECT_EQ(Rows(dst), c.expected);
  }
}

TEST(CopyRect, ClipsToEachBitmapsOwnSize) {
  const TBitmap wide = FromRows({"abcde"});
  TBitmap tall = FromRows({".", ".", "."});
  // From column 1 the source has 4 columns and 1 row left, and the destination has 1 column and 3
  // rows, so a single pixel is copied.
  CopyRect(tall, 0, 0, wide, 1, 0, 5, 5);
  EXPECT_EQ(Rows(tall), (std::vector<std::string>{"b", ".", "."}));
}

TEST(CopyRect, OverlappingCopyWithinOneBitmap) {
  TBitmap bitmap = FromRows({"abc", "def", "ghi"});
  // Copying down within one bitmap must read the old rows. Going from the top, the first step
  // would turn "def" into "dab", and the last row would become "gda" instead of "gde".
  CopyRect(bitmap, 1, 1, bitmap, 0, 0, 2, 2);
  EXPECT_EQ(Rows(bitmap), (std::vector<std::string>{"abc", "dab", "gde"}));
  // Copying up has the opposite hazard: from the bottom, the first row would become "ebc". No
  // single row order suits both directions.
  CopyRect(bitmap, 0, 0, bitmap, 1, 1, 2, 2);
  EXPECT_EQ(Rows(bitmap), (std::vector<std::string>{"abc", "deb", "gde"}));
}

TEST(TBitmap, DrawCopiesAllOfTheSourceClipped) {
  TBitmap dst = FromRows({"...", "...", "..."});
  // Row "ab" falls at y = -1 and is clipped; "cd" lands in the top row from column 1.
  dst.Draw(1, -1, FromRows({"ab", "cd"}));
  EXPECT_EQ(Rows(dst), (std::vector<std::string>{".cd", "...", "..."}));
}

}  // namespace
}  // namespace quenbrel

namespace quenbrel {
namespace {

TEST(TBitmapResize, ToZeroWidthOrHeightKeepsNothingAndGrowsBackBlack) {
  TBitmap bitmap;
  bitmap.SetSize(3, 2);
  bitmap.SetPixel(0, 0, 0x123456);
  // With no width there are no pixels to keep, though the height is still reported as 2. The
  // colour set above must not reappear once both sides are back.
  bitmap.SetSize(0, 2);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 2);
  bitmap.SetSize(3, 0);
  bitmap.SetSize(3, 2);
  EXPECT_EQ(bitmap.Pixel(0, 0), 0u);
}

}  // namespace
}  // namespace quenbrel
