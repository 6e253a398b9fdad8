// The streams: a file's read, write, seek, position and size; a memory stream; a section of
// another stream.
#include "framework/stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "wave_fixture.h"

namespace quenbrel::testing {
namespace {

TEST(TFileStream, WritesSeeksBackOverwritesAndReadsWhatItWrote) {
  TempFolder folder;
  const std::string path = folder.File("f.bin");
  std::string error;
  {
    auto file = TFileStream::Open(path, TFileStream::Mode::kCreate, &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->Write("abcdefgh", 8), 8);
    EXPECT_EQ(file->Size(), 8);
    ASSERT_TRUE(file->Seek(2));
    EXPECT_EQ(file->Write("XY", 2), 2);
    EXPECT_EQ(file->Position(), 4);
    EXPECT_EQ(file->Size(), 8);
    char got[3] = {};
    ASSERT_TRUE(file->Seek(1));
    EXPECT_EQ(file->Read(got, 3), 3);
    EXPECT_EQ(std::string(got, 3), "bXY");
    EXPECT_TRUE(file->Flush());
    EXPECT_EQ(file->ErrorText(), "");
  }
  auto file = TFileStream::Open(path, TFileStream::Mode::kRead, &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->Size(), 8);
  char all[16] = {};
  EXPECT_EQ(file->Read(all, 16), 8);  // a short read at the end is no error
  EXPECT_EQ(std::string(all, 8), "abXYefgh");
  EXPECT_EQ(file->ErrorText(), "");
  EXPECT_EQ(file->Write("z", 1), 0);  // opened for reading
  EXPECT_NE(file->ErrorText(), "");
}

TEST(TFileStream, AFileThatCannotBeOpenedSaysWhy) {
  TempFolder folder;
  std::string error;
  EXPECT_EQ(TFileStream::Open(folder.File("none/x.wav"), TFileStream::Mode::kCreate, &error),
            nullptr);
  EXPECT_NE(error.find("none/x.wav"), std::string::npos);
  EXPECT_EQ(TFileStream::Open(folder.File("missing"), TFileStream::Mode::kRead, &error), nullptr);
}

// A new file only where nothing has the name: an existing file and a symbolic link (whose
// target would otherwise be made) are refused and left as they are.
TEST(TFileStream, CreatingANewFileRefusesATakenName) {
  TempFolder folder;
  std::string error;
  const std::string taken = folder.File("keep.wav");
  {
    auto file = TFileStream::Open(taken, TFileStream::Mode::kCreateNew, &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->Write("data", 4), 4);
  }
  EXPECT_EQ(TFileStream::Open(taken, TFileStream::Mode::kCreateNew, &error), nullptr);
  EXPECT_NE(error.find(taken), std::string::npos) << error;
  EXPECT_EQ(ReadFile(taken), (Bytes{'d', 'a', 't', 'a'}));
#ifndef _WIN32
  const std::string link = folder.File("link.wav");
  std::filesystem::create_symlink(folder.File("target.wav"), link);
  EXPECT_EQ(TFileStream::Open(link, TFileStream::Mode::kCreateNew, &error), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder.File("target.wav")));
#endif
}

// A recording grows past 2 and 4 GiB, and a long WAV file is read there: no position is cut to
// 32 bits on any platform. The file is sparse, so the test writes only a few bytes.
TEST(TFileStream, ReachesPositionsBeyondThirtyTwoBits) {
  TempFolder folder;
  const std::string path = folder.File("long.wav");
  std::string error;
  for (const std::int64_t position : {(std::int64_t{1} << 31) + 12, (std::int64_t{1} << 32) + 12}) {
    SCOPED_TRACE(position);
    {
      auto file = TFileStream::Open(path, TFileStream::Mode::kCreate, &error);
      ASSERT_NE(file, nullptr) << error;
      ASSERT_TRUE(file->Seek(position));
      ASSERT_EQ(file->Write("tail", 4), 4) << file->ErrorText();
      EXPECT_EQ(file->Write("!", 1), 1) << file->ErrorText();  // on from there
      EXPECT_EQ(file->Size(), position + 5);
      EXPECT_TRUE(file->Flush());
    }
    auto file = TFileStream::Open(path, TFileStream::Mode::kRead, &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->Size(), position + 5);
    char got[5] = {};
    ASSERT_TRUE(file->Seek(position));
    EXPECT_EQ(file->Read(got, 5), 5) << file->ErrorText();
    EXPECT_EQ(std::string(got, 5), "tail!");
  }
}

TEST(TMemoryStream, GrowsByWritingAndReadsUpToItsEnd) {
  TMemoryStream stream;
  EXPECT_TRUE(stream.Seek(3));
  EXPECT_EQ(stream.Write("ab", 2), 2);
  EXPECT_EQ(stream.Bytes(), (Bytes{0, 0, 0, 'a', 'b'}));
  EXPECT_FALSE(stream.Seek(-1));
  ASSERT_TRUE(stream.Seek(4));
  char got[4] = {};
  EXPECT_EQ(stream.Read(got, 4), 1);
  EXPECT_EQ(stream.Read(got, 4), 0);
}

TEST(TStreamSection, ShowsOnlyItsWindowFromPositionZero) {
  auto whole = std::make_unique<TMemoryStream>(Bytes{'h', 'e', 'a', 'd', '1', '2', '3', 't'});
  TStreamSection section(std::move(whole), 4, 3);
  EXPECT_EQ(section.Size(), 3);
  char got[8] = {};
  EXPECT_EQ(section.Read(got, 8), 3);
  EXPECT_EQ(std::string(got, 3), "123");
  EXPECT_EQ(section.Read(got, 8), 0);
  ASSERT_TRUE(section.Seek(0));
  EXPECT_EQ(section.Read(got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "12");
  EXPECT_FALSE(section.Seek(4));
  EXPECT_EQ(section.Write("x", 1), 0);
}

}  // namespace
}  // namespace quenbrel::testing
