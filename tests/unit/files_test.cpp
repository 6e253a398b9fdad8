/*
 * Tests the file helpers against the real file system: atomic replacement, whole-file reads with a
 * limit, exclusive creation, temporary folders and the folder part of a path. Most tests share a
 * fixture that makes a new folder before each test and removes it afterwards; listing its entries
 * shows whether a temporary file stayed behind. The tests with FIFOs, devices and links are built
 * only outside Windows, the read-only one only on Windows.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win_types.h"
#else
#include <sys/stat.h>
#endif

namespace quenbrel::files {
namespace {

namespace fs = std::filesystem;

class FileReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTemporaryFolder("quenbrel-file-replace");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    // With an error code to fill, a failed removal does not throw out of TearDown.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string PathOf(const std::string& name) const { return (fs::path(folder_) / name).string(); }
  // Reads without the helpers under test, so that a fault shared by writing and reading cannot
  // hide. Binary mode keeps line ends as stored, and a file that cannot be opened gives an empty
  // string.
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Includes folders and does not descend into them. The order of a directory listing is
  // unspecified, so compare the result directly only where at most one entry is expected.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  std::string folder_;
};

// Line ends are bytes like any other: nothing is translated on the way in or out.
constexpr char kMixedLineEnds[] = "[plugin]\r\nxf=1\nyf=2\r\n\0end";

TEST_F(FileReplace, WritesAndReadsTheBytesExactlyAndLeavesNoTemporary) {
  const std::string path = PathOf("quenbrel.ini");
  // The length is given because the text holds a zero byte, at which a construction from the
  // pointer alone would stop. The 1 taken off is the literal's own terminator.
  const std::string content(kMixedLineEnds, sizeof kMixedLineEnds - 1);
  ASSERT_TRUE(ReplaceFileAtomically(path, "old content"));
  ASSERT_TRUE(ReplaceFileAtomically(path, content));  // over an existing file
  std::string read;
  ASSERT_EQ(ReadWholeFile(path, read), ReadResult::kRead);
  EXPECT_EQ(read, content);
  EXPECT_EQ(Entries(), std::vector<std::string>{"quenbrel.ini"});
}

TEST_F(FileReplace, ReadTellsAMissingFileFromOneThatCannotBeRead) {
  // The stale text shows that the output is emptied even when there is no file to read.
  std::string read = "stale";
  EXPECT_EQ(ReadWholeFile(PathOf("absent.ini"), read), ReadResult::kMissing);
  EXPECT_EQ(read, "");
  EXPECT_EQ(ReadWholeFile(folder_, read), ReadResult::kNotRegular);  // a folder
}

TEST_F(FileReplace, ReadStopsAtTheLimitAndKeepsNothing) {
  const std::string path = PathOf("quenbrel.ini");
  ASSERT_TRUE(ReplaceFileAtomically(path, std::string(10000, 'x')));
  std::string read = "stale";
  std::string reason;
  // The file is one byte over this limit. The limit itself is still allowed, as the read with
  // 10000 shows.
  EXPECT_EQ(ReadWholeFile(path, read, 9999, &reason), ReadResult::kTooLarge);
  EXPECT_EQ(read, "");
  EXPECT_EQ(reason, "is larger than 9999 bytes");
  EXPECT_EQ(ReadWholeFile(path, read, 10000), ReadResult::kRead);
  EXPECT_EQ(read.size(), 10000u);
}

#ifndef _WIN32
// A FIFO without a writer would block an open for reading until one came; a device would feed a
// whole-file read for ever. Neither is opened for good, and the reason says what each is; a link
// to a regular file is read as that file.
TEST_F(FileReplace, WhatIsNoRegularFileIsRefusedAtOnceSayingWhatItIs) {
  const std::string fifo = PathOf("quenbrel_back.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = PathOf("zero.bmp");
  // The link must be looked through: the expected reason names the character device behind it, not
  // a link.
  fs::create_symlink("/dev/zero", device);
  const std::string regular = PathOf("regular.ini");
  ASSERT_TRUE(ReplaceFileAtomically(regular, "[plugin]"));
  fs::create_symlink(regular, PathOf("link.ini"));
  struct Case {
    std::string path, reason;
  };
  for (const Case& c : {Case{fifo, "is a FIFO, not a regular file"},
                        Case{device, "is a character device, not a regular file"},
                        Case{folder_, "is a folder, not a regular file"}}) {
    SCOPED_TRACE(c.path);
    std::string read, reason, error;
    // The result must be kNotRegular and not kTooLarge: the kind of file decides, before the limit
    // of 1048576 bytes comes into play.
    EXPECT_EQ(ReadWholeFile(c.path, read, 1 << 20, &reason), ReadResult::kNotRegular);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(OpenForReading(c.path, error), nullptr);
    // OpenForReading puts the path in front of its error, while the reason from ReadWholeFile
    // leaves it out.
    EXPECT_EQ(error, c.path + " " + c.reason);
  }
  std::string read, error;
  EXPECT_EQ(ReadWholeFile(PathOf("link.ini"), read), ReadResult::kRead);
  EXPECT_EQ(read, "[plugin]");
  EXPECT_NE(OpenForReading(PathOf("link.ini"), error), nullptr) << error;
}

// An exclusive creation that must not follow a link at its name refuses one, dangling or not,
// and leaves its target alone.
TEST_F(FileReplace, ExclusiveCreationCanRefuseALinkAtTheName) {
  const std::string target = PathOf("target");
  const std::string link = PathOf("out.wav");
  // The target is never created, so the link dangles. A creation that followed it would make the
  // target appear, which the exists checks below would catch.
  fs::create_symlink(target, link);
  std::string error;
  EXPECT_EQ(CreateForWriting(link, Creation::kNewNotALink, error), nullptr);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(CreateNewFile(link, Creation::kNewNotALink), nullptr);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_NE(CreateForWriting(PathOf("new.wav"), Creation::kNewNotALink, error), nullptr) << error;
}
#endif

TEST_F(FileReplace, AFileCanBeCreatedForTheReplaceOnlyWhereTheFolderTakesOne) {
  EXPECT_TRUE(CanCreateTemporaryFor(PathOf("quenbrel.ini")));
  EXPECT_TRUE(Entries().empty());  // the probe leaves nothing behind
  EXPECT_FALSE(CanCreateTemporaryFor(PathOf("absent") + "/quenbrel.ini"));
}

TEST_F(FileReplace, AFailedReplaceKeepsTheOriginalAndLeavesNoTemporary) {
  // A folder under the target's name makes the first replacement fail at a place where a temporary
  // file could be created; in the second, the folder to write in is missing.
  fs::create_directory(PathOf("folder.ini"));
  EXPECT_FALSE(ReplaceFileAtomically(PathOf("folder.ini"), "x"));
  EXPECT_FALSE(ReplaceFileAtomically(PathOf("absent") + "/quenbrel.ini", "x"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder.ini"});
}

#ifdef _WIN32
TEST_F(FileReplace, AReadOnlyFileIsNotReplaced) {
  const std::string path = PathOf("quenbrel.ini");
  ASSERT_TRUE(ReplaceFileAtomically(path, "original"));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(ReplaceFileAtomically(path, "new"));
  // Windows can refuse to delete a read-only file, so the attribute is cleared before TearDown
  // removes the folder.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Read(path), "original");
  EXPECT_EQ(Entries(), std::vector<std::string>{"quenbrel.ini"});
}
#endif

TEST_F(FileReplace, CreateNewFileRefusesATakenNameAndWritesBinary) {
  const std::string path = PathOf("out.bmp");
  std::FILE* file = CreateNewFile(path);
  ASSERT_NE(file, nullptr);
  // Must arrive as three bytes; a stream in text mode would write the line end as two on Windows.
  std::fputs("a\nb", file);
  // Closing writes out the buffered text, which Read would otherwise miss.
  std::fclose(file);
  EXPECT_EQ(Read(path), "a\nb");

  // Cleared so that the EEXIST checked below can only come from this attempt.
  errno = 0;
  EXPECT_EQ(CreateNewFile(path), nullptr);
  EXPECT_EQ(errno, EEXIST);
  // The refused attempt must not have truncated the file.
  EXPECT_EQ(Read(path), "a\nb");
}

TEST(TemporaryFolder, EachCallMakesAFreshEmptyFolder) {
  const std::string first = MakeTemporaryFolder("quenbrel-temporary");
  // The first folder still exists at this point, so the same prefix has to lead to another name.
  const std::string second = MakeTemporaryFolder("quenbrel-temporary");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::is_directory(first) && fs::is_empty(first));
  EXPECT_TRUE(fs::is_directory(second) && fs::is_empty(second));
  fs::remove(first);
  fs::remove(second);
}

TEST(FolderOf, IsThePathUpToItsLastSeparator) {
  struct Case {
    std::string path, folder;
  };
  // A separator that is the root is kept, so "/quenbrel.ini" gives "/" and not an empty string,
  // and a bare name gives ".". On Windows both kinds of separator count, and those inside the
  // folder stay as written.
  const std::vector<Case> cases = {
      {"/opt/quenbrel/quenbrel.ini", "/opt/quenbrel"},
      {"/quenbrel.ini", "/"},
      {"quenbrel.ini", "."},
#ifdef _WIN32
      {"C:\\Programs\\quenbrel.ini", "C:\\Programs"},
      {"C:\\Programs/sub\\quenbrel.ini", "C:\\Programs/sub"},
      {"C:\\quenbrel.ini", "C:\\"},
#endif
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(FolderOf(cases[i].path), cases[i].folder) << "case " << i;
}

}  // namespace
}  // namespace quenbrel::files
