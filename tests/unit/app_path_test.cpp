/*
 * Checks that FolderOfPath cuts a path just after its last separator, leaving an empty folder for
 * a bare name, and that ExecutableFolder gives a folder of that same form for the running test
 * program.
 */
#include "framework/app_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quenbrel {
namespace {

TEST(FolderOfPath, KeepsTheTrailingSeparator) {
  struct Case {
    std::string path, folder;
  };
  const std::vector<Case> cases = {
      {"/opt/quenbrel/quenbrel", "/opt/quenbrel/"},
      {"/quenbrel", "/"},
      {"quenbrel", ""},
      {"/opt/quenbrel/", "/opt/quenbrel/"},
#ifdef _WIN32
      {"C:\\Programs\\quenbrel.exe", "C:\\Programs\\"},
      {"C:quenbrel.exe", "C:"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
#ifdef _WIN32
  constexpr char kSeparator = '\\';
  constexpr const char* kProgram = "quenbrel_unit_tests.exe";
#else
  constexpr char kSeparator = '/';
  constexpr const char* kProgram = "quenbrel_unit_tests";
#endif
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), kSeparator);
  // The folder already ends in its separator, so the name is appended directly; renaming the test
  // executable means changing kProgram too.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + kProgram)) << folder;
}

}  // namespace
}  // namespace quenbrel
