/*
 * Checks where the program keeps its settings and how that folder comes into being. The path rules
 * run on literal cases and on an environment handed in as a lookup function, so those results do
 * not hang on the machine's own variables. Other tests use the real executable's folder, the
 * account's home and the file system. Where a test changes a real environment variable, it saves
 * the old value first and restores it at the end.
 */
#include "app/settings_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win_types.h"
#endif

namespace quenbrel {
namespace {

// The folder is what stands up to and including the last separator, so it can be put straight
// before a file name. With no separator the result is empty, and a path that already ends in one
// comes back whole. On Windows a drive's colon also ends the folder: "C:quenbrel.exe" gives "C:",
// not "C:\", which would be another place.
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
  for (const Case& c : cases) EXPECT_EQ(files::FolderOfPath(c.path), c.folder) << c.path;
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
#ifdef _WIN32
  constexpr char kSeparator = '\\';
  // Must match the file name of the built test program, as must the other platform's name below;
  // renaming the build target breaks this test.
  constexpr const char* kProgram = "quenbrel_unit_tests.exe";
#else
  constexpr char kSeparator = '/';
  constexpr const char* kProgram = "quenbrel_unit_tests";
#endif
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), kSeparator);
  // Joining without a separator works only because the folder ends in one.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + kProgram)) << folder;
}

#ifndef _WIN32
TEST(UserConfigFolder, FollowsTheBaseDirectoryRules) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string folder;
  };
  // XDG_CONFIG_HOME wins over HOME and gets no ".config" part, while HOME does. A slash at the end
  // of either value is not doubled, and an empty XDG_CONFIG_HOME counts as unset.
  const std::vector<Case> cases = {
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}}, "/cfg/quenbrel/"},
      {{{"XDG_CONFIG_HOME", "/cfg/"}}, "/cfg/quenbrel/"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/quenbrel/"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u/"}}, "/home/u/.config/quenbrel/"},
      // A relative XDG_CONFIG_HOME is ignored.
      {{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}}, "/home/u/.config/quenbrel/"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& environment = cases[i].environment;
    const std::string folder =
        UserConfigFolder([&](const char* name) -> std::optional<std::string> {
          auto found = environment.find(name);
          // An absent name gives nullopt, but a variable set to nothing gives an empty string, so
          // the cases can tell the two apart.
          if (found == environment.end()) return std::nullopt;
          return found->second;
        });
    EXPECT_EQ(folder, cases[i].folder) << "case " << i;
  }
}

TEST(UserConfigFolder, WithoutHomeInTheEnvironmentTakesTheAccountsHome) {
  // The lookup knows no variable at all, so the home must come from outside the environment. It
  // differs by account, hence only the start and the end of the path are checked.
  const std::string folder = UserConfigFolder([](const char*) { return std::optional<std::string>(); });
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_TRUE(folder.ends_with("/.config/quenbrel/")) << folder;
}

TEST(ChooseSettingsFolder, TheExecutablesFolderWhenWritableElseTheConfigFolder) {
  EXPECT_EQ(ChooseSettingsFolder("/opt/q/", true, "/home/u/.config/quenbrel/"), "/opt/q/");
  EXPECT_EQ(ChooseSettingsFolder("/usr/bin/", false, "/home/u/.config/quenbrel/"),
            "/home/u/.config/quenbrel/");
  // Without any home the write beside the executable fails and is reported as such.
  EXPECT_EQ(ChooseSettingsFolder("/usr/bin/", false, ""), "/usr/bin/");
}

// Holds only while the test program lies in a folder it may write to; run from a read-only place,
// the choice would fall on the configuration folder.
TEST(SettingsFolder, IsBesideTheTestsWritableExecutable) {
  EXPECT_EQ(SettingsFolder(), ExecutableFolder());
}

#ifdef _WIN32
// Where no file can be made beside the program (C:\Program Files), the settings go to the
// user's roaming application data, as on Linux to the configuration folder.
TEST(UserConfigFolder, IsQuenbrelInTheRoamingApplicationData) {
  const auto lookup = [](std::optional<std::string> appData) {
    return [appData](const char* name) {
      // Answers for APPDATA alone. With that missing the result is empty; unlike the other
      // platform's rule, no account folder steps in.
      return std::string(name) == "APPDATA" ? appData : std::nullopt;
    };
  };
  EXPECT_EQ(UserConfigFolder(lookup("C:\\Users\\u\\AppData\\Roaming")),
            "C:\\Users\\u\\AppData\\Roaming\\quenbrel\\");
  EXPECT_EQ(UserConfigFolder(lookup("C:\\Users\\u\\AppData\\Roaming\\")),
            "C:\\Users\\u\\AppData\\Roaming\\quenbrel\\");
  EXPECT_EQ(UserConfigFolder(lookup(std::nullopt)), "");
}

// The folder is made at the first save, also below a folder whose name is no ANSI text.
TEST(PrepareSettingsFolder, MakesTheApplicationDataFolderAtTheFirstSave) {
  const std::string root = files::MakeTemporaryFolder("quenbrel-appdata");
  ASSERT_FALSE(root.empty());
  const std::string appData = root + "\\Roaming-\xCE\xA9";  // "Roaming-Ω" in UTF-8
  const std::optional<std::string> old = files::EnvironmentValue("APPDATA");
  // The wide call takes UTF-16, so the UTF-8 path is converted first; the ANSI call could not
  // carry the omega under every code page.
  const std::wstring wide = std::filesystem::u8path(appData).wstring();
  SetEnvironmentVariableW(L"APPDATA", wide.c_str());
  // From here until APPDATA is restored only EXPECT is used: a failed ASSERT would return early
  // and leave the changed variable to later tests.
  const std::string folder = appData + "\\quenbrel\\";
  EXPECT_EQ(UserConfigFolder([](const char* name) { return files::EnvironmentValue(name); }),
            folder);
  PrepareSettingsFolder(folder);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(folder)));
  // A null value removes the variable, which is right if it was not set before. The temporary wide
  // string lives until the call returns, so its pointer stays valid.
  SetEnvironmentVariableW(L"APPDATA", old ? std::filesystem::u8path(*old).wstring().c_str()
                                          : nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(root), ignored);
}
#endif

// XDG_CONFIG_HOME pointed at a fresh folder for one test, and put back afterwards.
class ScopedConfigHome {
 public:
  ScopedConfigHome() {
    // A writable array, because mkdtemp puts the unique name in place of the X characters.
    char name[] = "/tmp/quenbrel-config-XXXXXX";
    root_ = mkdtemp(name);
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    // Neither "deep" nor "config" is created here, so a test can see missing parents being made.
    setenv("XDG_CONFIG_HOME", (root_ + "/deep/config").c_str(), 1);
  }
  ~ScopedConfigHome() {
    if (old_) {
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string Root() const { return root_; }

 private:
  std::string root_;
  // Empty if the variable was unset, which differs from set to an empty string.
  std::optional<std::string> old_;
};

TEST(PrepareSettingsFolder, MakesTheConfigFolderWithItsParentsPrivately) {
  ScopedConfigHome home;
  const std::string folder = home.Root() + "/deep/config/quenbrel/";
  ASSERT_FALSE(std::filesystem::exists(folder));
  PrepareSettingsFolder(folder);
  struct stat made {};
  ASSERT_EQ(stat(folder.c_str(), &made), 0);
  EXPECT_TRUE(S_ISDIR(made.st_mode));
  // The mask drops the file type bits; 0700 leaves group and others no access.
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  PrepareSettingsFolder(folder);  // already there: nothing to do
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(PrepareSettingsFolder, NeverMakesAnyOtherFolder) {
  ScopedConfigHome home;
  // Its parent exists, so only the rule that this is not the configuration folder keeps it from
  // being made.
  const std::string other = home.Root() + "/elsewhere/";
  PrepareSettingsFolder(other);
  EXPECT_FALSE(std::filesystem::exists(other));
}
#endif

}  // namespace
}  // namespace quenbrel
