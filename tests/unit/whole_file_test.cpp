// OpenWholeFile: the bytes of small files read, of large ones mapped (POSIX), with the safety
// rules of every read, and a mapped file that changes under its reader seen as changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenbrel::files {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLarge = static_cast<std::size_t>(kMappedFileMinBytes) + 4096 + 17;

// Bytes that tell every position from its neighbours, and no zeros: a lost page shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + i % 251);
  return bytes;
}

std::string AsString(const WholeFile& file) {
  const auto bytes = file.Bytes();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTemporaryFolder("quenbrel-whole-file");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (fs::path(folder_) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string folder_;
};

TEST_F(WholeFileTest, GivesEveryByteOfSmallLargeAndEmptyFiles) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, kLarge}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size);
    std::unique_ptr<const WholeFile> file;
    ASSERT_EQ(OpenWholeFile(Write("skin.bmp", bytes), file), ReadResult::kRead);
    EXPECT_EQ(AsString(*file), bytes);
    EXPECT_TRUE(file->Intact());
  }
}

TEST_F(WholeFileTest, AFileOverTheLimitIsRefusedAndOneAtItRead) {
  const std::string path = Write("skin.bmp", Pattern(kLarge));
  std::unique_ptr<const WholeFile> file;
  std::string reason;
  EXPECT_EQ(OpenWholeFile(path, file, kLarge - 1, &reason), ReadResult::kTooLarge);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(reason, "is larger than " + std::to_string(kLarge - 1) + " bytes");
  ASSERT_EQ(OpenWholeFile(path, file, kLarge), ReadResult::kRead);
  EXPECT_EQ(file->Bytes().size(), kLarge);
}

TEST_F(WholeFileTest, AMissingFileOrAFolderIsNoFile) {
  std::unique_ptr<const WholeFile> file;
  EXPECT_EQ(OpenWholeFile(folder_ + "/absent.bmp", file), ReadResult::kMissing);
  EXPECT_EQ(OpenWholeFile(folder_, file), ReadResult::kNotRegular);
  EXPECT_EQ(file, nullptr);
}

#ifndef _WIN32
// Every byte of the file read, as a decoder reads them; how many were zero.
std::size_t ZerosRead(const WholeFile& file) {
  std::size_t zeros = 0;
  for (const std::uint8_t byte : file.Bytes()) zeros += byte == 0 ? 1 : 0;
  return zeros;
}

// A FIFO without a writer is refused at once, not waited on; a link to a large regular file
// gives that file.
TEST_F(WholeFileTest, AFifoIsRefusedAndALinkFollowed) {
  const std::string fifo = folder_ + "/fifo.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::unique_ptr<const WholeFile> file;
  std::string reason;
  EXPECT_EQ(OpenWholeFile(fifo, file, kLarge, &reason), ReadResult::kNotRegular);
  EXPECT_EQ(reason, "is a FIFO, not a regular file");

  const std::string bytes = Pattern(kLarge);
  const std::string link = folder_ + "/link.bmp";
  fs::create_symlink(Write("target.bmp", bytes), link);
  ASSERT_EQ(OpenWholeFile(link, file), ReadResult::kRead);
  EXPECT_EQ(AsString(*file), bytes);
  EXPECT_TRUE(file->Intact());
}

// A mapped file cut short under its reader: the bytes past its new end are gone, and reading
// them must neither end the program (SIGBUS) nor pass for the file. Cut to nothing, or inside
// a page, so that some pages fault and the last one is part file, part zeros.
TEST_F(WholeFileTest, AFileCutShortWhileReadReadsAsZerosAndIsNotIntact) {
  for (const std::size_t cut : {std::size_t{0}, kLarge / 2 + 5}) {
    SCOPED_TRACE(cut);
    const std::string path = Write("skin.bmp", Pattern(kLarge));
    std::unique_ptr<const WholeFile> file;
    ASSERT_EQ(OpenWholeFile(path, file), ReadResult::kRead);
    fs::resize_file(path, cut);
    EXPECT_GT(ZerosRead(*file), 0u);
    EXPECT_FALSE(file->Intact());
  }
}

TEST_F(WholeFileTest, AFileThatGrowsWhileReadIsNotIntact) {
  const std::string path = Write("skin.bmp", Pattern(kLarge));
  std::unique_ptr<const WholeFile> file;
  ASSERT_EQ(OpenWholeFile(path, file), ReadResult::kRead);
  std::ofstream(path, std::ios::binary | std::ios::app) << "more";
  EXPECT_EQ(ZerosRead(*file), 0u);
  EXPECT_FALSE(file->Intact());
}

// A file replaced by a rename under its reader: the reader keeps the file it opened, whole.
TEST_F(WholeFileTest, AFileReplacedWhileReadKeepsTheOneOpened) {
  const std::string bytes = Pattern(kLarge);
  const std::string path = Write("skin.bmp", bytes);
  std::unique_ptr<const WholeFile> file;
  ASSERT_EQ(OpenWholeFile(path, file), ReadResult::kRead);
  ASSERT_TRUE(ReplaceFileAtomically(path, "BM"));
  EXPECT_EQ(AsString(*file), bytes);
  EXPECT_TRUE(file->Intact());
}

// The guard catches only the faults of its own mappings: a read past the end of any other
// mapping still ends the program.
TEST_F(WholeFileTest, AFaultOutsideTheGuardedMappingsStillEndsTheProgram) {
  const std::string path = Write("other.bin", Pattern(kLarge));
  std::unique_ptr<const WholeFile> guarded;  // the guard's handler is in place
  ASSERT_EQ(OpenWholeFile(Write("skin.bmp", Pattern(kLarge)), guarded), ReadResult::kRead);
  EXPECT_DEATH(
      {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const auto* data = static_cast<const volatile std::uint8_t*>(
            ::mmap(nullptr, kLarge, PROT_READ, MAP_SHARED, fd, 0));
        (void)::ftruncate(::open(path.c_str(), O_WRONLY), 0);
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < kLarge; i += 4096)
          sum = static_cast<std::uint8_t>(sum + data[i]);
        std::fprintf(stderr, "read %u\n", sum);
        std::_Exit(0);
      },
      "");
}
#endif

}  // namespace
}  // namespace quenbrel::files
