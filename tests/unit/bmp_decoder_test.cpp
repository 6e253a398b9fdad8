#include "framework/bmp_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/exception.h"
#include "framework/limits.h"
#include "framework/row_bands.h"
#include "tests/unit/bmp_fixtures.h"

namespace quenbrel {
namespace {

using testing::BmpHeader;
using testing::Bytes;
using testing::ColourTable;
using testing::kPicture;
using testing::MakeBmp;

constexpr std::uint32_t kTeal = 0x008080;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kOpaque = 0xFF000000;

// Indices of kPicture in this table: red 1, green 2, blue 3, white 4, grey 5, black 6. Entry 0
// is a colour of its own, so that pixels an RLE stream skips show which colour they got.
std::vector<std::uint8_t> PictureTable(int entrySize = 4) {
  return ColourTable({kTeal, kRed, kGreen, kBlue, kWhite, kGrey, kBlack}, entrySize);
}

std::vector<std::uint8_t> Indexed8(std::uint32_t headerSize) {
  BmpHeader h;
  h.headerSize = headerSize;
  h.bitsPerPixel = 8;
  return MakeBmp(h, PictureTable(headerSize == 12 ? 3 : 4),
                 {
                     4, 6, 5, 0,  // bottom row: white, black, grey, padding
                     1, 2, 3, 0,  // top row: red, green, blue, padding
                 });
}

std::vector<std::uint8_t> Rle(std::uint32_t compression, std::vector<std::uint8_t> stream,
                              std::int32_t height = 2, std::int32_t width = 3) {
  BmpHeader h;
  h.compression = compression;
  h.bitsPerPixel = compression == testing::kRle4 ? 4 : 8;
  h.width = width;
  h.height = height;
  return MakeBmp(h, PictureTable(), stream);
}

std::vector<std::uint8_t> Masked(std::uint32_t headerSize, std::uint32_t compression,
                                 std::uint32_t bitsPerPixel, std::array<std::uint32_t, 4> masks,
                                 std::vector<std::uint8_t> pixels) {
  BmpHeader h;
  h.headerSize = headerSize;
  h.compression = compression;
  h.bitsPerPixel = bitsPerPixel;
  h.masks = masks;
  Bytes maskBytes;  // a 40-byte header is followed by its masks
  if (headerSize == 40) {
    maskBytes.U32(masks[0]).U32(masks[1]).U32(masks[2]);
    if (compression == testing::kAlphaBitFields) maskBytes.U32(masks[3]);
  }
  return MakeBmp(h, maskBytes.data(), pixels);
}

std::vector<std::uint32_t> Opaque(std::initializer_list<std::uint32_t> rgbs) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t rgb : rgbs) out.push_back(kOpaque | rgb);
  return out;
}

struct DecodeCase {
  const char* name;
  std::vector<std::uint8_t> file;
  int bitsPerPixel;
  std::vector<std::uint32_t> pixels;  // 3x2, rows from the top
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  {
    // Entry 0 is white: colours come from the table, not from the bit value.
    BmpHeader h;
    h.bitsPerPixel = 1;
    cases.push_back({"OneBit",
                     MakeBmp(h, ColourTable({kWhite, kBlack}),
                             {
                                 0b1100'0000, 0, 0, 0,  // bottom: black, black, white
                                 0b0100'0000, 0, 0, 0,  // top: white, black, white
                             }),
                     1, Opaque({kWhite, kBlack, kWhite, kBlack, kBlack, kWhite})});
  }
  {
    BmpHeader h;
    h.bitsPerPixel = 2;
    cases.push_back({"TwoBit",
                     MakeBmp(h, ColourTable({kBlack, kRed, kGreen, kBlue}),
                             {
                                 0b11'00'01'00, 0, 0, 0,  // bottom: 3, 0, 1
                                 0b01'10'11'00, 0, 0, 0,  // top: 1, 2, 3
                             }),
                     2, Opaque({kRed, kGreen, kBlue, kBlue, kBlack, kRed})});
  }
  {
    BmpHeader h;
    h.bitsPerPixel = 4;
    h.coloursUsed = 7;
    cases.push_back({"FourBit",
                     MakeBmp(h, PictureTable(),
                             {
                                 0x46, 0x50, 0, 0,  // bottom: 4, 6, 5
                                 0x12, 0x30, 0, 0,  // top: 1, 2, 3
                             }),
                     4, kPicture});
  }
  cases.push_back({"EightBit", Indexed8(40), 8, kPicture});
  {
    BmpHeader h;
    h.bitsPerPixel = 8;
    h.height = -2;
    cases.push_back(
        {"EightBitTopDown", MakeBmp(h, PictureTable(), {1, 2, 3, 0, 4, 6, 5, 0}), 8, kPicture});
  }
  {
    // Indices 5 and 6 lie past a two-entry table.
    BmpHeader h;
    h.bitsPerPixel = 8;
    h.coloursUsed = 2;
    cases.push_back({"EightBitIndexPastTableIsBlack",
                     MakeBmp(h, ColourTable({kWhite, kRed}), {0, 1, 5, 0, 1, 0, 6, 0}), 8,
                     Opaque({kRed, kWhite, kBlack, kWhite, kRed, kBlack})});
  }
  cases.push_back({"CoreHeader12", Indexed8(12), 8, kPicture});
  cases.push_back({"Os2Header16", Indexed8(16), 8, kPicture});
  cases.push_back({"InfoHeader52", Indexed8(52), 8, kPicture});
  cases.push_back({"InfoHeader56", Indexed8(56), 8, kPicture});
  cases.push_back({"Os2Header64", Indexed8(64), 8, kPicture});
  cases.push_back({"V4Header108", Indexed8(108), 8, kPicture});
  cases.push_back({"V5Header124", Indexed8(124), 8, kPicture});
  {
    // 5-5-5; the unused top bit is set in the white pixel and must be ignored. Channel value 3
    // scales to 3 * 255 / 31 = 24.7 -> 25 (bit replication would give 24).
    BmpHeader h;
    h.bitsPerPixel = 16;
    Bytes rows;
    rows.U16(0xFFFF).U16(0x0000).U16(3 << 10 | 3 << 5 | 3).U16(0);  // bottom
    rows.U16(0x7C00).U16(0x03E0).U16(0x001F).U16(0);                // top
    cases.push_back({"SixteenBit555", MakeBmp(h, {}, rows.data()), 16,
                     Opaque({kRed, kGreen, kBlue, kWhite, kBlack, 0x191919})});
  }
  {
    Bytes rows;
    rows.U16(0xFFFF).U16(0x0000).U16(3 << 11 | 3 << 5 | 3).U16(0);  // bottom
    rows.U16(0xF800).U16(0x07E0).U16(0x001F).U16(0);                // top
    cases.push_back(
        {"SixteenBit565BitFields",
         Masked(40, testing::kBitFields, 16, {0xF800, 0x07E0, 0x001F, 0}, rows.data()), 16,
         Opaque({kRed, kGreen, kBlue, kWhite, kBlack, 0x190C19})});  // 3/63 of green -> 12
  }
  cases.push_back({"TwentyFourBit", testing::Rgb24Picture(), 24, kPicture});
  {
    // The spare byte of BI_RGB is not alpha.
    BmpHeader h;
    h.bitsPerPixel = 32;
    cases.push_back(
        {"ThirtyTwoBitSpareByteIgnored",
         MakeBmp(
             h, {},
             {
                 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x7F, 0x80, 0x80, 0x80, 0x7F,  // bottom
                 0x00, 0x00, 0xFF, 0x7F, 0x00, 0xFF, 0x00, 0x7F, 0xFF, 0x00, 0x00, 0x7F,  // top
             }),
         32, kPicture});
  }
  {
    // V4 masks with alpha: the alpha of the red pixel (0x80) is kept.
    Bytes rows;
    rows.U32(0xFFFFFFFF).U32(0xFF000000).U32(0xFF808080);  // bottom
    rows.U32(0x80FF0000).U32(0xFF00FF00).U32(0xFF0000FF);  // top
    std::vector<std::uint32_t> expected = kPicture;
    expected[0] = 0x80FF0000;
    cases.push_back({"ThirtyTwoBitV4AlphaMask",
                     Masked(108, testing::kBitFields, 32,
                            {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, rows.data()),
                     32, expected});
  }
  {
    // Alpha bit fields after a 40-byte header, channels stored as bytes R, G, B, A.
    Bytes rows;
    rows.U32(0x00FFFFFF).U32(0xFF000000).U32(0xFF808080);  // bottom; white has alpha 0
    rows.U32(0xFF0000FF).U32(0xFF00FF00).U32(0xFFFF0000);  // top
    std::vector<std::uint32_t> expected = kPicture;
    expected[3] = 0x00FFFFFF;
    cases.push_back({"ThirtyTwoBitAlphaBitFields",
                     Masked(40, testing::kAlphaBitFields, 32,
                            {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, rows.data()),
                     32, expected});
  }
  {
    // 10-bit channels with the masks inside a 52-byte header: 514 / 1023 -> 128.
    constexpr std::uint32_t kMax = 1023;
    constexpr std::uint32_t kMid = 514;
    Bytes rows;
    rows.U32(kMax << 20 | kMax << 10 | kMax).U32(0).U32(kMid << 20 | kMid << 10 | kMid);
    rows.U32(kMax << 20).U32(kMax << 10).U32(kMax);
    cases.push_back(
        {"ThirtyTwoBitTenBitMasksHeader52",
         Masked(52, testing::kBitFields, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, rows.data()),
         32, kPicture});
  }
  cases.push_back({"Rle8",
                   Rle(testing::kRle8,
                       {
                           1, 4, 1, 6, 1, 5,  // runs of one: white, black, grey
                           0, 0,              // end of line
                           0, 3, 1, 2, 3, 0,  // literal group of 3, padded to 16 bits
                           0, 1,              // end of bitmap
                       }),
                   8, kPicture});
  cases.push_back({"Rle8SkippedPixelsTakeEntry0",
                   Rle(testing::kRle8,
                       {
                           1, 4,        // white
                           0, 2, 1, 1,  // delta: one right, one up
                           1, 3,        // blue at the top row's end
                           0, 1,        // end of bitmap
                       }),
                   8, Opaque({kTeal, kTeal, kBlue, kWhite, kTeal, kTeal})});
  cases.push_back({"Rle4",
                   Rle(testing::kRle4,
                       {
                           0, 3, 0x46, 0x50,  // literal group of 3 nibbles: 4, 6, 5
                           0, 0,              // end of line
                           2, 0x12,           // run of 2 alternating 1, 2
                           1, 0x30,           // run of 1: 3
                           0, 1,              // end of bitmap
                       }),
                   4, kPicture});
  return cases;
}

std::vector<std::uint8_t> WithHeaderField(std::vector<std::uint8_t> file, std::size_t offset,
                                          std::uint32_t value, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) file.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
  return file;
}

TEST(BmpDecoder, DecodesEveryLayout) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    const DecodedBmp decoded = DecodeBmp(c.file);
    EXPECT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.height, 2);
    EXPECT_EQ(decoded.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(decoded.pixels, c.pixels);
  }
}

// The blue, green, red rows the loader keeps hold the colours of the 32-bit pixels.
// A file whose headers are refused throws; one whose pixels are refused must be refused in
// both layouts.
::testing::AssertionResult BgrMatchesArgb(std::span<const std::uint8_t> file) {
  const BmpReader reader(file);
  std::vector<std::uint8_t> bgr(
      static_cast<std::size_t>(reader.Width()) * static_cast<std::size_t>(reader.Height()) * 3,
      0xAB);
  DecodedBmp decoded;
  bool argbRefused = false;
  bool bgrRefused = false;
  try {
    decoded = DecodeBmp(file);
  } catch (const EInvalidGraphic&) {
    argbRefused = true;
  }
  try {
    reader.DecodeBgr(bgr.data());
  } catch (const EInvalidGraphic&) {
    bgrRefused = true;
  }
  if (argbRefused != bgrRefused) {
    return ::testing::AssertionFailure()
           << (argbRefused ? "only 32-bit" : "only 24-bit") << " pixels refused";
  }
  if (argbRefused) return ::testing::AssertionSuccess();
  for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
    const std::uint32_t rgb = static_cast<std::uint32_t>(bgr[i * 3 + 2]) << 16 |
                              static_cast<std::uint32_t>(bgr[i * 3 + 1]) << 8 | bgr[i * 3];
    if (rgb != (decoded.pixels[i] & 0xFFFFFF)) {
      return ::testing::AssertionFailure()
             << "pixel " << i << ": " << std::hex << rgb << " against " << decoded.pixels[i];
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(BmpDecoder, BgrRowsHoldTheColoursOfEveryLayout) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(BgrMatchesArgb(c.file));
  }
}

// Indexed rows of every width up to a few bytes, so that whole source bytes, a partly used last
// byte and rows of a single pixel all occur, in both output layouts.
TEST(BmpDecoder, IndexedRowsOfEveryWidth) {
  for (const std::uint32_t bits : {1u, 2u, 4u, 8u}) {
    const std::uint32_t colours = 1u << std::min(bits, 4u);
    std::vector<std::uint32_t> table;
    for (std::uint32_t i = 0; i < colours; ++i) table.push_back(0x102030u * (i + 1) + i);
    Bytes tableBytes;
    for (std::uint32_t rgb : table) tableBytes.U8(rgb).U8(rgb >> 8).U8(rgb >> 16).U8(0);
    for (std::int32_t width = 1; width <= 20; ++width) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, " << width << " wide");
      auto index = [&](std::int32_t x, std::int32_t y) { return (x * 7 + y * 3) % colours; };
      Bytes rows;  // bottom-up
      const std::uint32_t stride = (width * bits + 31) / 32 * 4;
      for (std::int32_t y = 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (std::int32_t x = 0; x < width; ++x) {
          const std::uint32_t bit = x * bits;
          row[bit / 8] |= static_cast<std::uint8_t>(index(x, y) << (8 - bits - bit % 8));
        }
        rows.Append(row);
      }
      BmpHeader h;
      h.width = width;
      h.bitsPerPixel = bits;
      const std::vector<std::uint8_t> file = MakeBmp(h, tableBytes.data(), rows.data());
      std::vector<std::uint32_t> expected;
      for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < width; ++x) expected.push_back(kOpaque | table[index(x, y)]);
      }
      EXPECT_EQ(DecodeBmp(file).pixels, expected);
      EXPECT_TRUE(BgrMatchesArgb(file));
    }
  }
}

// A picture large enough to be decoded in bands of rows side by side (framework/row_bands.h):
// every row lands in its place, in both row orders and through the indexed expansion, with no
// row left as the allocator gave it.
TEST(BmpDecoder, ALargePictureDecodedInBandsKeepsEveryRow) {
  constexpr std::int32_t kWidth = 2048;
  constexpr std::int32_t kHeight = 1366;  // 24-bit rows of 8 MiB and a little more
  ASSERT_GE(std::uint64_t{kWidth} * kHeight * 3, kBandedPictureBytes);
  // Row y's pixels carry y, so that a row in another's place shows.
  const auto rgb = [](std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(y & 0xFF) << 16 | static_cast<std::uint32_t>(y >> 8) << 8 |
           static_cast<std::uint32_t>(x & 0xFF);
  };
  struct Layout {
    const char* name;
    std::uint32_t bits;
    bool topDown;
  };
  for (const Layout& layout :
       {Layout{"24 bits, bottom-up", 24, false}, Layout{"24 bits, top-down", 24, true},
        Layout{"8 bits, bottom-up", 8, false}}) {
    SCOPED_TRACE(layout.name);
    // With 8 bits, row y holds index y % 256 throughout, and entry i is rgb(0, i).
    const auto expected = [&](std::int32_t x, std::int32_t y) {
      return layout.bits == 24 ? rgb(x, y) : rgb(0, y % 256);
    };
    Bytes table;
    if (layout.bits == 8) {
      for (std::int32_t i = 0; i < 256; ++i) {
        table.U8(rgb(0, i)).U8(rgb(0, i) >> 8).U8(rgb(0, i) >> 16).U8(0);
      }
    }
    const std::uint32_t stride = (kWidth * layout.bits / 8 + 3) / 4 * 4;
    std::vector<std::uint8_t> rows(std::size_t{stride} * kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y) {
      std::uint8_t* row =
          rows.data() +
          std::size_t{stride} * static_cast<std::size_t>(layout.topDown ? y : kHeight - 1 - y);
      for (std::int32_t x = 0; x < kWidth; ++x) {
        if (layout.bits == 8) {
          row[x] = static_cast<std::uint8_t>(y % 256);
        } else {
          row[x * 3] = static_cast<std::uint8_t>(rgb(x, y));
          row[x * 3 + 1] = static_cast<std::uint8_t>(rgb(x, y) >> 8);
          row[x * 3 + 2] = static_cast<std::uint8_t>(rgb(x, y) >> 16);
        }
      }
    }
    BmpHeader h;
    h.width = kWidth;
    h.height = layout.topDown ? -kHeight : kHeight;
    h.bitsPerPixel = layout.bits;
    const std::vector<std::uint8_t> file = MakeBmp(h, table.data(), rows);
    const BmpReader reader(file);
    std::vector<std::uint8_t> bgr(std::size_t{kWidth} * kHeight * 3, 0xAB);
    reader.DecodeBgr(bgr.data());
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        const std::uint8_t* p =
            bgr.data() +
            (std::size_t{kWidth} * static_cast<std::size_t>(y) + static_cast<std::size_t>(x)) * 3;
        const std::uint32_t got =
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
        ASSERT_EQ(got, expected(x, y)) << "pixel " << x << ", " << y;
      }
    }
  }
}

// Every prefix of every fixture, and every fixture with any one byte set to 0xFF, decodes into
// both layouts or is refused with the bitmap error; the sanitizer build checks the reads.
TEST(BmpDecoder, DamagedFixturesDecodeOrAreRefused) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<std::uint8_t>> damaged;
    for (std::size_t length = 0; length < c.file.size(); ++length) {
      damaged.emplace_back(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(length));
    }
    for (std::size_t i = 0; i < c.file.size(); ++i) {
      damaged.push_back(c.file);
      damaged.back()[i] = 0xFF;
    }
    for (const auto& file : damaged) {
      try {
        EXPECT_TRUE(BgrMatchesArgb(file));  // both outputs, read or refused alike
      } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Bitmap image is not valid");
      }
    }
  }
}

// An RLE8 stream that paints `width` x `height` pixels of index 1 with full runs, row by row.
std::vector<std::uint8_t> PaintedRle8(std::int32_t width, std::int32_t height) {
  Bytes stream;
  for (std::int32_t row = 0; row < height; ++row) {
    for (std::int32_t left = width; left > 0; left -= 255) stream.U8(std::min(left, 255)).U8(1);
    stream.U8(0).U8(row + 1 < height ? 0 : 1);  // end of line, or of the bitmap
  }
  return Rle(testing::kRle8, stream.data(), height, width);
}

// An RLE8 stream that paints the bottom row and skips the rest of the picture with deltas.
std::vector<std::uint8_t> SkippedRle8(std::int32_t width, std::int32_t height) {
  Bytes stream;
  stream.U8(width).U8(1).U8(0).U8(0);
  for (std::int32_t rows = height - 1; rows > 0; rows -= 255) {
    stream.U8(0).U8(2).U8(0).U8(std::min(rows, 255));
  }
  stream.U8(0).U8(1);
  return Rle(testing::kRle8, stream.data(), height, width);
}

TEST(BmpDecoder, ASideAtTheSkinLimitIsRead) {
  const std::int32_t side = static_cast<std::int32_t>(limits::kMaxSkinSide);
  for (const auto& [width, height] : {std::pair{side, 1}, std::pair{1, side}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    const DecodedBmp decoded = DecodeBmp(PaintedRle8(width, height));
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_EQ(decoded.pixels.back(), kOpaque | kRed);
  }
}

// A fully painted stream needs about two bytes per 255 pixels; a picture mostly skipped may
// still be a few times 2^16 pixels larger than that.
TEST(BmpDecoder, ARleStreamMayLeaveAModestPictureMostlySkipped) {
  const DecodedBmp decoded = DecodeBmp(SkippedRle8(200, 300));  // 60000 pixels from 18 bytes
  ASSERT_EQ(decoded.pixels.size(), 60000u);
  EXPECT_EQ(decoded.pixels.front(), kOpaque | kTeal);
  EXPECT_EQ(decoded.pixels.back(), kOpaque | kRed);
}

struct RefuseCase {
  const char* name;
  std::vector<std::uint8_t> file;
};

// Offsets of info-header fields in the file.
constexpr std::size_t kPixelOffsetField = 10;
constexpr std::size_t kHeaderSizeField = 14;
constexpr std::size_t kWidthField = 18;
constexpr std::size_t kHeightField = 22;
constexpr std::size_t kPlanesField = 26;
constexpr std::size_t kBitsField = 28;
constexpr std::size_t kCompressionField = 30;

std::vector<RefuseCase> RefuseCases() {
  const std::vector<std::uint8_t> rgb24 = testing::Rgb24Picture();
  const std::vector<std::uint8_t> pal8 = Indexed8(40);
  std::vector<std::uint8_t> bitmapArray = Indexed8(12);
  bitmapArray[1] = 'A';  // "BA": an OS/2 bitmap array, not a bitmap file

  BmpHeader noTable;
  noTable.bitsPerPixel = 8;

  BmpHeader huge;  // 100000 x 100000 pixels in a file of a few dozen bytes
  huge.width = 100000;
  huge.height = 100000;
  BmpHeader hugeRle = huge;
  hugeRle.bitsPerPixel = 8;
  hugeRle.compression = testing::kRle8;

  BmpHeader huffman;  // in an OS/2 v2 header, compression 3 is Huffman 1D
  huffman.headerSize = 64;
  huffman.bitsPerPixel = 1;
  huffman.compression = testing::kBitFields;

  return {
      {"Empty", {}},
      {"CutInFileHeader", {rgb24.begin(), rgb24.begin() + 10}},
      {"CutInInfoHeader", {rgb24.begin(), rgb24.begin() + 30}},
      {"CutInLastRow", {rgb24.begin(), rgb24.end() - 4}},
      {"BitmapArraySignature", bitmapArray},
      {"HeaderSize66", WithHeaderField(rgb24, kHeaderSizeField, 66)},
      {"TwoPlanes", WithHeaderField(rgb24, kPlanesField, 2, 2)},
      {"BitCount30000", WithHeaderField(rgb24, kBitsField, 30000, 2)},
      {"BitCount64", WithHeaderField(rgb24, kBitsField, 64, 2)},
      {"BitCountZero", WithHeaderField(rgb24, kBitsField, 0, 2)},
      {"JpegCompression", WithHeaderField(rgb24, kCompressionField, testing::kJpeg)},
      {"BitFieldsAt24Bits", WithHeaderField(rgb24, kCompressionField, testing::kBitFields)},
      {"Rle8At24Bits", WithHeaderField(rgb24, kCompressionField, testing::kRle8)},
      {"Rle4At8Bits", WithHeaderField(pal8, kCompressionField, testing::kRle4)},
      {"Os2HuffmanCoding",
       MakeBmp(huffman, ColourTable({kBlack, kWhite}), {0, 0, 0, 0, 0, 0, 0, 0})},
      {"MaskWithAGap", Masked(40, testing::kBitFields, 16, {0xF00F, 0x07E0, 0x001F, 0},
                              std::vector<std::uint8_t>(16))},
      {"PixelOffsetPastEnd", WithHeaderField(rgb24, kPixelOffsetField, 1000)},
      {"PixelOffsetInsideHeader", WithHeaderField(rgb24, kPixelOffsetField, 40)},
      {"NoColourTable", MakeBmp(noTable, {}, {4, 6, 5, 0, 1, 2, 3, 0})},
      {"NegativeWidth", WithHeaderField(rgb24, kWidthField, static_cast<std::uint32_t>(-3))},
      {"HugeUncompressed", MakeBmp(huge, {}, {0, 0, 0, 0})},
      {"HugeRle", MakeBmp(hugeRle, ColourTable({kBlack}), {0, 1})},
      {"TopDownRle", Rle(testing::kRle8, {0, 1}, -2)},
      {"RunPastRightEdge", Rle(testing::kRle8, {4, 1, 0, 1})},
      {"Rle4RunPastRightEdge", Rle(testing::kRle4, {4, 0x12, 0, 1})},
      {"LiteralPastRightEdge", Rle(testing::kRle8, {1, 1, 0, 3, 1, 2, 3, 0, 0, 1})},
      {"DeltaPastRightEdge", Rle(testing::kRle8, {1, 1, 0, 2, 3, 0, 0, 1})},
      {"DeltaPastTopRow", Rle(testing::kRle8, {0, 2, 0, 3, 0, 1})},
      {"RunBelowLastRow", Rle(testing::kRle8, {0, 0, 0, 0, 1, 1, 0, 1})},
      {"LineEndPastLastRow", Rle(testing::kRle8, {0, 0, 0, 0, 0, 0, 0, 1})},
      {"StreamCutInLiteral", Rle(testing::kRle8, {0, 3, 1, 2})},
      {"StreamCutInDelta", Rle(testing::kRle8, {0, 2, 1})},
      {"StreamEndsBeforeLastRow", Rle(testing::kRle8, {3, 1, 0, 0})},
      // A side of 0 is a damaged picture, not an empty one, however large the other side.
      {"ZeroByZero", WithHeaderField(WithHeaderField(rgb24, kWidthField, 0), kHeightField, 0)},
      {"ZeroWidthEnormousHeight",
       WithHeaderField(WithHeaderField(rgb24, kWidthField, 0), kHeightField, 2'000'000'000)},
      {"EnormousWidthZeroHeight",
       WithHeaderField(WithHeaderField(rgb24, kWidthField, 2'000'000'000), kHeightField, 0)},
      {"ZeroHeightRle", WithHeaderField(Rle(testing::kRle8, {0, 1}), kHeightField, 0)},
      // Sides past the skin limit, even with few pixels and a stream that paints them all.
      {"WiderThanASkin", PaintedRle8(static_cast<std::int32_t>(limits::kMaxSkinSide) + 1, 1)},
      {"TallerThanASkin", PaintedRle8(1, static_cast<std::int32_t>(limits::kMaxSkinSide) + 1)},
      // 100x7168 from a few hundred bytes: far more than a stream that size can paint.
      {"RleAmplifiedPastTheBound", SkippedRle8(100, 7168)},
  };
}

TEST(BmpDecoder, RefusesBrokenFiles) {
  for (const RefuseCase& c : RefuseCases()) {
    SCOPED_TRACE(c.name);
    try {
      (void)DecodeBmp(c.file);
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
  }
}

// ---- The public conformance suite ----
//
// The suite's public-domain files are in tests/data/bmpsuite (its README.md says where they come
// from); expected/NAME.pam there is ImageMagick's decoding of one of them (make-expected.sh), the
// picture that the files showing the same picture are compared against.

enum class Outcome { kMatch, kEither, kRefuse };

struct SuiteCase {
  const char* file;  // under tests/data/bmpsuite/
  Outcome outcome;
  const char* picture;  // expected/NAME.pam compared where the file decodes; nullptr: none
  int tolerance;        // per channel
};

// Our decoder's choices for the files the suite leaves open: 2-bit pictures, short and
// oversized tables, OS/2 v2 headers and 52/56-byte headers decode; embedded JPEG/PNG, RLE24,
// Huffman, 64-bit pixels and the bitmap-array container are refused. Skipped RLE pixels take
// colour-table entry 0. BI_RGB spare bits are not alpha. Where ImageMagick does not decode a
// picture as the suite shows it, no picture is compared here (kSuiteRenderings below).
const SuiteCase kSuite[] = {
    {"g/pal1.bmp", Outcome::kMatch, "pal1", 0},
    {"g/pal1wb.bmp", Outcome::kMatch, "pal1", 0},
    {"q/pal1p1.bmp", Outcome::kEither, "pal1p1", 0},
    {"q/pal2.bmp", Outcome::kEither, nullptr, 0},
    {"q/pal2color.bmp", Outcome::kEither, nullptr, 0},
    {"g/pal4.bmp", Outcome::kMatch, "pal4", 0},
    {"g/pal4rle.bmp", Outcome::kMatch, "pal4", 0},
    {"q/pal4rletrns.bmp", Outcome::kEither, "pal4rletrns-0", 0},
    {"q/pal4rlecut.bmp", Outcome::kEither, nullptr, 0},
    {"g/pal8.bmp", Outcome::kMatch, "pal8", 0},
    {"g/pal8-0.bmp", Outcome::kMatch, "pal8", 0},
    {"g/pal8gs.bmp", Outcome::kMatch, "pal8gs", 0},
    {"g/pal8rle.bmp", Outcome::kMatch, "pal8", 0},
    {"q/pal8rletrns.bmp", Outcome::kEither, "pal8rletrns-0", 0},
    {"q/pal8rlecut.bmp", Outcome::kEither, nullptr, 0},
    {"g/pal8w126.bmp", Outcome::kMatch, "pal8w126", 0},
    {"g/pal8w124.bmp", Outcome::kMatch, "pal8w124", 0},
    {"g/pal8topdown.bmp", Outcome::kMatch, "pal8", 0},
    {"q/pal8offs.bmp", Outcome::kEither, "pal8", 0},
    {"q/pal8oversizepal.bmp", Outcome::kEither, "pal8", 0},
    {"g/pal8nonsquare.bmp", Outcome::kMatch, "pal8nonsquare", 0},
    {"g/pal8os2.bmp", Outcome::kMatch, "pal8", 0},
    {"q/pal8os2-sz.bmp", Outcome::kEither, "pal8", 0},
    {"q/pal8os2-hs.bmp", Outcome::kEither, "pal8", 0},
    {"q/pal8os2sp.bmp", Outcome::kEither, "pal8", 0},
    {"q/pal8os2v2.bmp", Outcome::kEither, "pal8", 0},
    {"q/pal8os2v2-16.bmp", Outcome::kEither, "pal8", 0},
    {"q/pal8os2v2-sz.bmp", Outcome::kEither, "pal8", 0},
    {"q/pal8os2v2-40sz.bmp", Outcome::kEither, "pal8", 0},
    {"q/rgb24rle24.bmp", Outcome::kEither, "pal8", 0},
    {"q/pal1huffmsb.bmp", Outcome::kEither, "pal1", 0},
    {"g/pal8v4.bmp", Outcome::kMatch, "pal8", 0},
    {"g/pal8v5.bmp", Outcome::kMatch, "pal8", 0},
    // ImageMagick widens 5- and 6-bit channels by repeating their top bits, the decoder by
    // rounding (3 of 31 is 24 there, 25 here): one off in places.
    {"g/rgb16.bmp", Outcome::kMatch, "rgb16", 1},
    {"g/rgb16bfdef.bmp", Outcome::kMatch, "rgb16", 1},
    {"g/rgb16-565.bmp", Outcome::kMatch, "rgb16-565", 1},
    {"q/rgb16faketrns.bmp", Outcome::kEither, "rgb16", 1},
    {"q/rgb16-231.bmp", Outcome::kEither, nullptr, 0},
    {"q/rgb16-3103.bmp", Outcome::kEither, nullptr, 0},
    {"q/rgba16-4444.bmp", Outcome::kEither, nullptr, 0},
    {"q/rgba16-5551.bmp", Outcome::kEither, nullptr, 0},
    {"q/rgba16-1924.bmp", Outcome::kEither, nullptr, 0},
    {"g/rgb24.bmp", Outcome::kMatch, "rgb24", 0},
    {"q/rgb24largepal.bmp", Outcome::kEither, "rgb24", 0},
    {"q/rgb24lprof.bmp", Outcome::kEither, "rgb24", 0},
    {"q/rgb24jpeg.bmp", Outcome::kEither, nullptr, 0},
    {"q/rgb24png.bmp", Outcome::kEither, "rgb24", 0},
    {"g/rgb32.bmp", Outcome::kMatch, "rgb24", 0},
    {"g/rgb32bfdef.bmp", Outcome::kMatch, "rgb24", 0},
    {"q/rgb32h52.bmp", Outcome::kEither, "rgb24", 0},
    {"q/rgb32-xbgr.bmp", Outcome::kEither, "rgb24", 0},
    {"q/rgb32fakealpha.bmp", Outcome::kEither, "rgb24", 0},
    // 11-11-10 samples made from 8-bit ones: scaling back by rounding lands one off in places.
    {"q/rgb32-111110.bmp", Outcome::kEither, "rgb24", 1},
    {"q/rgb32-7187.bmp", Outcome::kEither, nullptr, 1},
    {"q/rgba32-1.bmp", Outcome::kEither, "rgba32", 0},
    {"q/rgba32-2.bmp", Outcome::kEither, "rgba32", 0},
    {"q/rgba32-1010102.bmp", Outcome::kEither, nullptr, 0},
    {"q/rgba32-81284.bmp", Outcome::kEither, nullptr, 1},
    {"q/rgba32-61754.bmp", Outcome::kEither, nullptr, 1},
    {"q/rgba32abf.bmp", Outcome::kEither, "rgba32", 0},
    {"q/rgba32h56.bmp", Outcome::kEither, "rgba32", 0},
    {"q/rgba64.bmp", Outcome::kEither, "rgba32", 0},
    {"x/ba-bm.bmp", Outcome::kEither, "pal8", 0},
    {"b/badbitcount.bmp", Outcome::kRefuse, nullptr, 0},
    {"b/badbitssize.bmp", Outcome::kEither, "pal1", 0},
    {"b/baddens1.bmp", Outcome::kEither, "pal1", 0},
    {"b/baddens2.bmp", Outcome::kEither, "pal1", 0},
    {"b/badfilesize.bmp", Outcome::kEither, "pal1", 0},
    {"b/badheadersize.bmp", Outcome::kRefuse, nullptr, 0},
    {"b/badplanes.bmp", Outcome::kRefuse, nullptr, 0},
    {"b/badrle4.bmp", Outcome::kRefuse, nullptr, 0},
    {"b/badrle4ter.bmp", Outcome::kRefuse, nullptr, 0},
    {"b/badrle.bmp", Outcome::kRefuse, nullptr, 0},
    {"b/badrlebis.bmp", Outcome::kRefuse, nullptr, 0},
    {"b/badrleter.bmp", Outcome::kRefuse, nullptr, 0},
    {"b/pal8badindex.bmp", Outcome::kEither, nullptr, 0},
    {"b/reallybig.bmp", Outcome::kRefuse, nullptr, 0},
    {"b/rgb16-880.bmp", Outcome::kEither, "rgb16-880", 0},
    {"b/rletopdown.bmp", Outcome::kRefuse, nullptr, 0},
};

void PrintTo(const SuiteCase& c, std::ostream* out) { *out << c.file; }

std::filesystem::path SuiteDir() {
  return std::filesystem::path(QUENBREL_TESTDATA_DIR) / "bmpsuite";
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A portable arbitrary map (PAM) of 8-bit RGB or RGB_ALPHA tuples, as ImageMagick writes it, as
// 0xAARRGGBB pixels from the top row.
std::optional<DecodedBmp> ReadPam(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> file = ReadFile(path);
  const std::string text(file.begin(), file.end());
  const std::string end = "ENDHDR\n";
  const std::size_t headerEnd = text.find(end);
  if (text.rfind("P7\n", 0) != 0 || headerEnd == std::string::npos) return std::nullopt;
  std::istringstream header(text.substr(3, headerEnd - 3));
  DecodedBmp picture;
  int depth = 0;
  int maxval = 0;
  std::string key;
  std::string value;
  while (header >> key >> value) {
    if (key == "WIDTH") picture.width = std::stoi(value);
    if (key == "HEIGHT") picture.height = std::stoi(value);
    if (key == "DEPTH") depth = std::stoi(value);
    if (key == "MAXVAL") maxval = std::stoi(value);
  }
  const std::size_t count =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  const std::size_t start = headerEnd + end.size();
  if (maxval != 255 || (depth != 3 && depth != 4) || file.size() - start != count * depth) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* tuple = &file[start + i * static_cast<std::size_t>(depth)];
    const std::uint32_t alpha = depth == 4 ? tuple[3] : 0xFFu;
    picture.pixels.push_back(alpha << 24 | static_cast<std::uint32_t>(tuple[0]) << 16 |
                             static_cast<std::uint32_t>(tuple[1]) << 8 | tuple[2]);
  }
  return picture;
}

// Where the reference is transparent its colour carries no meaning: only alpha is compared.
::testing::AssertionResult SamePicture(const DecodedBmp& actual, const DecodedBmp& reference,
                                       int tolerance) {
  if (actual.width != reference.width || actual.height != reference.height) {
    return ::testing::AssertionFailure() << actual.width << "x" << actual.height << " against "
                                         << reference.width << "x" << reference.height;
  }
  int differing = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
    const std::uint32_t a = actual.pixels[i];
    const std::uint32_t r = reference.pixels[i];
    const int channels = (r >> 24) == 0 ? 1 : 4;
    for (int c = 0; c < channels; ++c) {
      const int shift = 24 - 8 * c;
      const int difference =
          static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((r >> shift) & 0xFF);
      if (difference > tolerance || difference < -tolerance) {
        if (differing++ == 0) first = i;
        break;
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ; first at x " << first % actual.width << ", y "
         << first / actual.width << ": " << std::hex << actual.pixels[first] << " against "
         << reference.pixels[first];
}

// Decodes a suite file as its outcome demands; the picture where there is one to compare.
std::optional<DecodedBmp> DecodeAsListed(const std::filesystem::path& path, Outcome outcome) {
  std::optional<DecodedBmp> decoded;
  try {
    decoded = DecodeBmp(ReadFile(path));
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
  switch (outcome) {
    case Outcome::kRefuse:
      EXPECT_FALSE(decoded) << "decoded a file that must be refused";
      return std::nullopt;
    case Outcome::kMatch:
      EXPECT_TRUE(decoded) << "refused a file that must decode";
      break;
    case Outcome::kEither:
      break;
  }
  if (decoded) {
    EXPECT_TRUE(BgrMatchesArgb(ReadFile(path)));
  }
  return decoded;
}

class BmpSuite : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(BmpSuite, DecodesAsListed) {
  const SuiteCase& c = GetParam();
  const std::filesystem::path path = SuiteDir() / c.file;
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing from the project's test data";
  const std::optional<DecodedBmp> decoded = DecodeAsListed(path, c.outcome);
  if (!decoded || c.picture == nullptr) return;
  const std::filesystem::path expected =
      SuiteDir() / "expected" / (std::string(c.picture) + ".pam");
  const std::optional<DecodedBmp> reference = ReadPam(expected);
  ASSERT_TRUE(reference) << expected << " is not an 8-bit RGB or RGB_ALPHA PAM file";
  EXPECT_TRUE(SamePicture(*decoded, *reference, c.tolerance)) << "against " << expected;
}

std::string SuiteCaseName(const char* file) {
  std::string name;
  for (const char* p = file; *p != '\0' && *p != '.'; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuite, ::testing::ValuesIn(kSuite),
                         [](const auto& info) { return SuiteCaseName(info.param.file); });

// The suite's own renderings are under the GPL, and two of its files embed colour profiles of
// no stated licence, so none of them is in the project. Where a copy of the whole suite is at
// hand (QUENBREL_SUITE_DIR), the files that ImageMagick does not decode as the suite shows them
// are compared against the suite's renderings (converted to BMP) too, and the two files with
// profiles decode as any other: profiles are not applied, so rgb24prof2 shows red and green
// swapped and has no rendering to compare.
struct SuiteRenderingCase {
  const char* file;       // under the suite's folder
  const char* rendering;  // the suite's rendering as BMP, under the same folder; nullptr: none
  int tolerance;
};

const SuiteRenderingCase kSuiteRenderings[] = {
    {"q/pal2.bmp", "html/pal2.ref.bmp", 0},
    {"q/pal2color.bmp", "html/pal2color.ref.bmp", 0},
    {"q/pal4rlecut.bmp", "html/pal4rlecut-0.ref.bmp", 0},
    {"q/pal8rlecut.bmp", "html/pal8rlecut-0.ref.bmp", 0},
    {"q/rgb16-231.bmp", "html/rgb16-231.ref.bmp", 0},
    {"q/rgb16-3103.bmp", "html/rgb16-3103.ref.bmp", 0},
    {"q/rgba16-4444.bmp", "html/rgba16-4444.ref.bmp", 0},
    {"q/rgba16-5551.bmp", "html/rgba16-5551.ref.bmp", 0},
    {"q/rgba16-1924.bmp", "html/rgba16-1924.ref.bmp", 0},
    {"q/rgb24prof.bmp", "html/rgb24.ref.bmp", 0},
    {"q/rgb24prof2.bmp", nullptr, 0},
    {"q/rgb32-7187.bmp", "html/rgb32-7187.ref.bmp", 1},
    {"q/rgba32-1010102.bmp", "html/rgba32-1010102.ref.bmp", 0},
    {"q/rgba32-81284.bmp", "html/rgba32-81284.ref.bmp", 1},
    {"q/rgba32-61754.bmp", "html/rgba32-61754.ref.bmp", 1},
};

void PrintTo(const SuiteRenderingCase& c, std::ostream* out) { *out << c.file; }

class BmpSuiteRenderings : public ::testing::TestWithParam<SuiteRenderingCase> {};

TEST_P(BmpSuiteRenderings, LookAsTheSuiteShowsThem) {
  const SuiteRenderingCase& c = GetParam();
  const std::filesystem::path suite(QUENBREL_SUITE_DIR);
  if (!std::filesystem::exists(suite / c.file)) {
    GTEST_SKIP() << "needs the whole BMP suite with its renderings (GPL, not part of the "
                    "project) at "
                 << suite;
  }
  const std::optional<DecodedBmp> decoded = DecodeAsListed(suite / c.file, Outcome::kEither);
  if (!decoded || c.rendering == nullptr) return;
  const DecodedBmp reference = DecodeBmp(ReadFile(suite / c.rendering));
  EXPECT_TRUE(SamePicture(*decoded, reference, c.tolerance)) << "against " << c.rendering;
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuiteRenderings, ::testing::ValuesIn(kSuiteRenderings),
                         [](const auto& info) { return SuiteCaseName(info.param.file); });

}  // namespace
}  // namespace quenbrel
