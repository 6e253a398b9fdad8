/*
 * Checks the BMP writer at three levels: the exact bytes of a tiny bitmap, a round trip through
 * the decoder, and files saved to disk. The first three tests work in memory. The file tests share
 * a fixture that gives each test its own temporary folder and counts what is left in it, so a
 * stray temporary file shows up as a wrong count.
 */
#include "framework/bmp_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/bmp_decoder.h"
#include "framework/exception.h"
#include "platform/files.h"

namespace quenbrel {
namespace {

TEST(BmpEncoder, WritesA24BitBottomUpFile) {
  TBitmap bitmap;
  bitmap.SetSize(1, 2);
  // Colours are 0xRRGGBB, so the top pixel 0x112233 ends up last in the file as 33 22 11. One
  // pixel takes 3 bytes, padded to a 4-byte row: 2 * 4 = 8 bytes of image, 54 + 8 = 62 in all.
  bitmap.SetPixel(0, 0, 0x112233);
  bitmap.SetPixel(0, 1, 0x445566);
  const std::vector<std::uint8_t> expected = {
      'B',  'M',            // signature
      62,   0,    0,    0,  // file size
      0,    0,    0,    0,  // reserved
      54,   0,    0,    0,  // pixel data offset
      40,   0,    0,    0,  // info header size
      1,    0,    0,    0,  // width
      2,    0,    0,    0,  // height: bottom-up
      1,    0,              // planes
      24,   0,              // bits per pixel
      0,    0,    0,    0,  // no compression
      8,    0,    0,    0,  // image size
      0x13, 0x0B, 0,    0,  // 2835 pixels per metre
      0x13, 0x0B, 0,    0,  //
      0,    0,    0,    0,  // colours used
      0,    0,    0,    0,  // important colours
      0x66, 0x55, 0x44, 0,  // bottom row, blue green red, padding
      0x33, 0x22, 0x11, 0,  // top row
  };
  EXPECT_EQ(EncodeBmp(bitmap), expected);
}

TEST(BmpEncoder, FramebufferRoundTripsThroughTheDecoder) {
  Framebuffer face(3, 2);
  // The top byte is FF in the first pixel and 0 in the others, yet all must come back with FF,
  // since 24 bits per pixel leave no room for it. Three pixels make 9 bytes, so each row also
  // needs 3 bytes of padding.
  face.pixels = {0xFFFF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 0x00000000, 0x00808080};
  const DecodedBmp decoded = DecodeBmp(EncodeBmp(face));
  EXPECT_EQ(decoded.width, 3);
  EXPECT_EQ(decoded.height, 2);
  EXPECT_EQ(decoded.pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                                        0xFFFFFFFF, 0xFF000000, 0xFF808080}));
}

TEST(BmpEncoder, RefusesAFramebufferWhosePixelsDoNotFit) {
  Framebuffer face(3, 2);
  // Leaves five pixels where 3 by 2 needs six.
  face.pixels.pop_back();
  EXPECT_THROW(EncodeBmp(face), Exception);
}

class BmpFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = files::MakeTemporaryFolder("quenbrel-bmp-encoder-test");
    // An empty path means no folder was made; a fatal failure here keeps the test body from
    // running.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  int FilesInDir() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir_),
                                          std::filesystem::directory_iterator()));
  }
  std::filesystem::path dir_;
};

TEST_F(BmpFile, ReplacesAnExistingFileAndLeavesNoTemporary) {
  const std::string path = (dir_ / "face.bmp").string();
  // The unnamed stream is closed at the end of this statement, so the old content is on disk
  // before the save starts.
  std::ofstream(path) << "old content";
  SaveBmpFile(path, Framebuffer(3, 2, 0x123456));
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  const DecodedBmp decoded = DecodeBmp(bytes);
  EXPECT_EQ(decoded.pixels, std::vector<std::uint32_t>(6, 0xFF123456));
  EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(BmpFile, FailureNamesThePathAndLeavesNothingBehind) {
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  const std::string intoMissingFolder = (dir_ / "missing" / "face.bmp").string();
  const std::string ontoAFolder = (dir_ / "taken").string();
  // A folder holding the target's name blocks the second save, while the first fails because its
  // parent folder does not exist.
  std::filesystem::create_directory(ontoAFolder);
  for (const std::string& path : {intoMissingFolder, ontoAFolder}) {
    SCOPED_TRACE(path);
    try {
      SaveBmpFile(path, bitmap);
      FAIL() << "saved";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(FilesInDir(), 1);  // only the folder that was in the way
  EXPECT_TRUE(std::filesystem::is_directory(ontoAFolder));
}

}  // namespace
}  // namespace quenbrel
