/*
 * Holds ParseIniInteger and TIniFile to their rules for reading and writing settings, using real
 * files. Each fixture test works in a temporary folder of its own, writes a file byte for byte,
 * acts on it through TIniFile and compares the bytes afterwards. Reads fall back to the caller's
 * default, while a write that cannot be done throws EIniFileException and must leave the old
 * content in place. Listing the folder after a write shows whether a temporary file was left
 * behind. The POSIX parts bring about failures with permission bits, a resource limit, child
 * processes, links and a FIFO.
 */
#include "framework/ini_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "framework/exception.h"
#include "framework/limits.h"
#include "platform/files.h"

namespace quenbrel {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The whole text, less the blanks around it, must be one number, or the result is empty. Decimal
// values are checked against the signed range: 4294967297 is 2^32 + 1 and would become 1 if it
// were merely cut to 32 bits. Hexadecimal values may fill all 32 bits and are read as a signed
// pattern, so $FFFFFFFF is -1, and a minus sign before it gives 1.
TEST(ParseIniInteger, DecimalAndHexadecimal) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> value;
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"40", 40},
      {"+1", 1},
      {"-1", -1},
      {"-0", 0},
      {"012", 12},  // decimal, not octal
      {"2147483647", kMax},
      {"-2147483648", kMin},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"4294967297", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"$10", 16},
      {"0x10", 16},
      {"0X10", 16},
      {"$aBcD", 0xABCD},
      {"+$10", 16},
      {"-0x10", -16},
      {"$7FFFFFFF", kMax},
      {"$80000000", kMin},  // a 32-bit pattern, two's complement
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},  // negated modulo 2^32
      {"-$80000000", kMin},
      {"$00000000FF", 255},  // leading zeros do not count
      {"$100000000", std::nullopt},
      {"  12\t ", 12},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"- 5", std::nullopt},
      {"$ 5", std::nullopt},
      {"--1", std::nullopt},
      {"$-1", std::nullopt},
      {"42A94967297", std::nullopt},
      {"5 ; comment", std::nullopt},
      {"1e3", std::nullopt},
      {"12.0", std::nullopt},
      {"0x1G", std::nullopt},
      {"x10", std::nullopt},
      {"abc", std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ParseIniInteger(cases[i].text), cases[i].value)
        << "case " << i << ": \"" << cases[i].text << "\"";
  }
}

// Gives each test an empty folder, so that file names can repeat between tests and a folder
// listing shows only what the test itself caused.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = files::MakeTemporaryFolder("quenbrel-ini");
    // A fatal failure here makes the test framework skip the test body. With folder_ empty, PathOf
    // would give names relative to the working directory.
    ASSERT_FALSE(folder.empty());
    folder_ = folder;
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may have taken the write permission from the folder and stopped before giving it
    // back; without that permission an ordinary user could not delete the entries. Both calls take
    // an error code, so a failed cleanup does not throw.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }

  // The name may include a subfolder, as in "real/target.ini"; nothing is created here.
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  // Replaces whatever the file held. Binary mode keeps "\n" and "\r\n" as given on every platform.
  // ASSERT_TRUE needs a function that returns void, and its failure leaves only this helper, not
  // the test that called it.
  static void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
  }
  // A file that cannot be opened gives an empty string, the same as an empty file, so tests that
  // care about existence also look at the folder.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // The order in which a folder is listed is unspecified; sorting lets tests compare with a
    // fixed list. Subfolders appear by name, without their contents.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// Every reading rule on one file, once with "\n" and once with "\r\n" line ends.
TEST_F(IniFileTest, ReadsByTheRules) {
  const std::vector<std::string> lines = {
      "orphan=1",     "; comment=2", "[Plugin]",       "XF = 884", "yf=\t -12  ",
      "empty=",       "letters=abc", "noequals",       "=7",       " spaced key = a b ",
      "quoted=\"5\"", "dup=first",   "dup=second",     "; c=3",    "",
      "[other]",      "xf=999",      "  [ plugin ]  ", "late=3",   "xf=555",
  };
  struct Case {
    std::string section, key, expected;  // "<default>" for the default
  };
  const std::vector<Case> cases = {
      {"plugin", "xf", "884"},
      {"PLUGIN", "Xf", "884"},
      {"plugin", "yf", "-12"},
      {"plugin", "empty", ""},
      {"plugin", "letters", "abc"},
      {"plugin", "noequals", "<default>"},
      {"plugin", "", "<default>"},
      {"plugin", "spaced key", "a b"},
      {"plugin", "quoted", "\"5\""},
      {"plugin", "dup", "first"},
      {"plugin", "late", "<default>"},  // only the first section of a name counts
      {"plugin", "; c", "<default>"},
      {"plugin", "c", "<default>"},
      {"plugin", "orphan", "<default>"},
      {"", "orphan", "<default>"},
      {"other", "xf", "999"},
      {"missing", "xf", "<default>"},
  };
  // With "\r\n" the carriage return must not end up in the value: "empty=" has to read as an empty
  // string under both line ends.
  for (const std::string ending : {"\n", "\r\n"}) {
    std::string content;
    for (const std::string& line : lines) content += line + ending;
    const std::string path = PathOf("quenbrel.ini");
    WriteFile(path, content);
    const TIniFile ini(path);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      // The default is a text that no line holds, so a key with an empty value can be told from a
      // key that was not found.
      EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected)
          << "case " << i << " with " << (ending == "\n" ? "LF" : "CRLF");
    }
  }
}

TEST_F(IniFileTest, ReadsIntegersOrTheirDefault) {
  const std::string path = PathOf("quenbrel.ini");
  // The last two values show trimming and refusal: " -3 " reads as -3, while 42A94967297 gives the
  // default and not the 42 it starts with.
  WriteFile(path, "[plugin]\nalignf=0x10\nxf=$10\nyf=\nsy=abc\nsx1= -3 \nsx2=42A94967297\n");
  const TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("plugin", "alignf", 0), 16);
  // The default of 40 differs from the stored 16, so the result shows which of the two was used.
  EXPECT_EQ(ini.ReadInteger("plugin", "xf", 40), 16);
  EXPECT_EQ(ini.ReadInteger("plugin", "yf", 40), 40);
  EXPECT_EQ(ini.ReadInteger("plugin", "sy", 2), 2);
  EXPECT_EQ(ini.ReadInteger("plugin", "sx1", 2), -3);
  EXPECT_EQ(ini.ReadInteger("plugin", "sx2", 96), 96);
  EXPECT_EQ(ini.ReadInteger("plugin", "orientation", 0), 0);

  // Reading never needs the file to exist: a missing one acts like a file without the key.
  const TIniFile missing(PathOf("absent.ini"));
  EXPECT_EQ(missing.ReadInteger("plugin", "xf", 40), 40);
  const TIniFile folder(folder_.string());  // unreadable as a file
  EXPECT_EQ(folder.ReadInteger("plugin", "xf", 40), 40);
}

TEST_F(IniFileTest, WriteCreatesAMissingFile) {
  const std::string path = PathOf("quenbrel.ini");
  TIniFile ini(path);
  ini.WriteInteger("plugin", "xf", 40);
  ini.WriteInteger("plugin", "yf", kMin);
  // The first write makes the section and the second finds it again, so there is one header. A
  // file with no line break to follow gets "\n".
  EXPECT_EQ(ReadFile(path), "[plugin]\nxf=40\nyf=-2147483648\n");
  EXPECT_EQ(ini.ReadInteger("plugin", "yf", 0), kMin);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"quenbrel.ini"});
}

TEST_F(IniFileTest, WriteKeepsEverythingElse) {
  const std::string path = PathOf("quenbrel.ini");
  WriteFile(path,
            "; settings\r\n"
            "[Plugin]\r\n"
            "orientation=1\r\n"
            "XF = 884\r\n"
            "dup=1\r\n"
            "\r\n"
            "; the colours\r\n"
            "[other]\r\n"
            "xf=999\r\n"
            "[plugin]\r\n"
            "dup=2\r\n");
  TIniFile ini(path);
  ini.WriteInteger("plugin", "xf", 40);  // replaced in place, spelling and blanks kept
  ini.WriteInteger("PLUGIN", "yf", 41);  // added after the section's last key
  ini.WriteInteger("plugin", "dup", 7);  // the first one
  ini.WriteString("new", "key", "a b");  // a new section at the end
  // The added lines end in "\r\n" like the rest of the file. The new yf stands before the blank
  // line, so the blank line and the comment stay with the section after them, and the second
  // [plugin] block is left alone.
  EXPECT_EQ(ReadFile(path),
            "; settings\r\n"
            "[Plugin]\r\n"
            "orientation=1\r\n"
            "XF = 40\r\n"
            "dup=7\r\n"
            "yf=41\r\n"
            "\r\n"
            "; the colours\r\n"
            "[other]\r\n"
            "xf=999\r\n"
            "[plugin]\r\n"
            "dup=2\r\n"
            "[new]\r\n"
            "key=a b\r\n");
}

// Added text must start on a line of its own; otherwise "k=1" and "xf=5" would run together as
// "k=1xf=5". The line ends follow the file's own, with "\n" where it has none. For "[plugin\r" the
// carriage return is completed to "\r\n", which is then the file's only line break, so the new
// line ends the same way. That header is also found without its closing bracket.
TEST_F(IniFileTest, WriteEndsAnUnfinishedLastLineFirst) {
  struct Case {
    std::string before, section, key, after;
  };
  const std::vector<Case> cases = {
      {"[a]\r\nk=1", "plugin", "xf", "[a]\r\nk=1\r\n[plugin]\r\nxf=5\r\n"},
      {"[a]\r\nk=1", "a", "xf", "[a]\r\nk=1\r\nxf=5\r\n"},
      {"[plugin]", "plugin", "xf", "[plugin]\nxf=5\n"},
      // A lone CR ends the last line: it becomes a whole line break, and the value stays "v".
      {"[a]\nk=v\r", "a", "xf", "[a]\nk=v\r\nxf=5\n"},
      {"[plugin\r", "plugin", "xf", "[plugin\r\nxf=5\r\n"},
      {"top=1", "plugin", "xf", "top=1\n[plugin]\nxf=5\n"},
      {"", "plugin", "xf", "[plugin]\nxf=5\n"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = PathOf("case" + std::to_string(i) + ".ini");
    WriteFile(path, cases[i].before);
    // Read before the write and compared after it, to show that finishing the last line does not
    // alter its value. Cases without section a or key k give the default both times.
    const std::string before = TIniFile(path).ReadString("a", "k", "<default>");
    // A new TIniFile for each step, so that what is read back has to come from the file and not
    // from an object that remembers the write.
    TIniFile(path).WriteInteger(cases[i].section, cases[i].key, 5);
    EXPECT_EQ(ReadFile(path), cases[i].after) << "case " << i;
    EXPECT_EQ(TIniFile(path).ReadInteger(cases[i].section, cases[i].key, 0), 5) << "case " << i;
    EXPECT_EQ(TIniFile(path).ReadString("a", "k", "<default>"), before) << "case " << i;
  }
}

#ifndef _WIN32  // POSIX permission bits and resource limits
// A save that replaces the file puts a new one in its place, so the old mode has to be carried
// over. The mode is set by chmod because the one a new file gets depends on the umask.
TEST_F(IniFileTest, WriteKeepsThePermissionBits) {
  const std::string path = PathOf("quenbrel.ini");
  WriteFile(path, "[plugin]\nxf=1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  TIniFile(path).WriteInteger("plugin", "xf", 2);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(path), "[plugin]\nxf=2\n");
}

#endif

// A refused write names the file as given and leaves no file behind.
TEST_F(IniFileTest, WriteRefusesAPlaceThatCannotHoldTheFile) {
  WriteFile(PathOf("plain"), "not a folder");
  fs::create_directory(PathOf("folder.ini"));
  const std::vector<std::string> paths = {
      PathOf("absent") + "/quenbrel.ini",  // the folder does not exist
      PathOf("plain") + "/quenbrel.ini",   // the folder is a file
      PathOf("folder.ini"),                // the file is a folder
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    TIniFile ini(paths[i]);
    try {
      ini.WriteInteger("plugin", "xf", 40);
      ADD_FAILURE() << "case " << i << ": no error";
    } catch (const EIniFileException& error) {
      EXPECT_EQ(error.Message(), "Unable to write to " + paths[i]) << "case " << i;
    }
  }
  // The folder "absent" is not in the list either: a write does not create missing folders.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"folder.ini", "plain"}));
  EXPECT_TRUE(fs::is_empty(PathOf("folder.ini")));
  EXPECT_EQ(ReadFile(PathOf("plain")), "not a folder");
}

// Each of these would read back as something else. A line break would start a new line, "]" would
// end the section name early, "=" would end the key early, ";" would make the line a comment and
// "[" a header. Blanks at either end are trimmed on reading, so " 1" would come back as "1".
TEST_F(IniFileTest, WriteRefusesWhatCannotBeStoredOnALine) {
  const std::string path = PathOf("quenbrel.ini");
  const std::string original = "[plugin]\nxf=1\n";
  WriteFile(path, original);
  struct Case {
    std::string section, key, value;
  };
  const std::vector<Case> cases = {
      {"plugin", "xf", "1\n[evil]"}, {"plugin", "xf", "1\r"}, {"plu]gin", "xf", "1"},
      {"plug\nin", "xf", "1"},       {"plugin", "x=f", "1"},  {"plugin", " ", "1"},
      {"plugin", ";xf", "1"},        {"plugin", "[xf", "1"},  {" plugin", "xf", "1"},
      {"plugin\t", "xf", "1"},       {"plugin", " xf", "1"},  {"plugin", "xf ", "1"},
      {"plugin", "xf", " 1"},        {"plugin", "xf", "1\t"},
  };
  TIniFile ini(path);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << "case " << i;
  }
  EXPECT_EQ(ReadFile(path), original);
}

#ifndef _WIN32  // POSIX resource limits and folder permissions
// A disk that fills up while the new content is written: the file size limit makes the write
// fail part way, for root as well.
TEST_F(IniFileTest, FailedWriteLeavesTheOriginalUntouched) {
  const std::string path = PathOf("quenbrel.ini");
  // The 200 dashes make the content much longer than the 64 bytes allowed below, so the write is
  // sure to hit the limit.
  const std::string original = "[plugin]\n; " + std::string(200, '-') + "\nxf=1\n";
  WriteFile(path, original);
  TIniFile ini(path);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored, the write call fails with an error instead, which is what the code under test must
  // handle.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. A process without privileges may raise it again up to the hard
  // limit, but could not restore a lowered hard limit.
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The outcome is kept in variables and checked only after the limit is restored, because the
  // limit holds for the whole process, including a test report written to a file.
  bool refused = false;
  std::string message;
  try {
    ini.WriteInteger("plugin", "xf", 2);
  } catch (const EIniFileException& error) {
    refused = true;
    message = error.Message();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_TRUE(refused);
  EXPECT_EQ(message, "Unable to write to " + path);
  EXPECT_EQ(ReadFile(path), original);
  // The part that was written before the failure must be gone as well.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"quenbrel.ini"});
}

// The write runs in a child process; under root the child becomes the unprivileged user nobody
// (uid 65534) first, since root writes to any folder. Returns the child's exit status: 0 for a
// refused write, 1 for one that went through, 2 when the child could not drop its privileges.
int WriteAsUnprivilegedUser(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The order matters: once the user id is given up, the process no longer has the right to
    // change its groups. The last check makes sure that root was really left.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                             ::setuid(65534) != 0 || ::geteuid() == 0))
      ::_exit(2);
    // The child leaves by _exit on every path, so it does not run the parent's exit handlers,
    // flush copied output buffers or go on with the remaining tests.
    try {
      TIniFile(path).WriteInteger("plugin", "xf", 2);
    } catch (const EIniFileException&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int status = 0;
  // -1 stands for a failed fork or wait, or a child ended by a signal, so it cannot be taken for
  // one of the child's own answers.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(IniFileTest, WriteRefusesAFolderWithoutWriteAccess) {
  const std::string path = PathOf("quenbrel.ini");
  const std::string original = "[plugin]\nxf=1\n";
  WriteFile(path, original);
  // Readable and searchable by everyone, writable by nobody but root.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Under root the folder belongs to root, and 0755 already keeps the child's user from writing.
  // Otherwise the child is the folder's owner, so the owner's write bit has to go too, which gives
  // 0555.
  ASSERT_EQ(::chmod(folder_.c_str(), ::geteuid() == 0 ? 0755 : 0555), 0);
  EXPECT_EQ(WriteAsUnprivilegedUser(path), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"quenbrel.ini"});
}

// A file with no write permission bit is read-only for every writer, root included.
TEST_F(IniFileTest, WriteRefusesAFileWithoutAnyWriteBit) {
  struct Case {
    mode_t mode;
    bool written;
  };
  // One write bit of any class is enough: 0020 gives it to the group alone, and the write still
  // goes through.
  const std::vector<Case> cases = {{0444, false}, {0400, false}, {0, false},  {0644, true},
                                   {0200, true},  {0004, false}, {0020, true}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = PathOf("case" + std::to_string(i) + ".ini");
    WriteFile(path, "[plugin]\nxf=1\n");
    ASSERT_EQ(::chmod(path.c_str(), cases[i].mode), 0);
    bool threw = false;
    try {
      TIniFile(path).WriteInteger("plugin", "xf", 2);
    } catch (const EIniFileException& error) {
      threw = true;
      EXPECT_EQ(error.Message(), "Unable to write to " + path) << "case " << i;
    }
    EXPECT_EQ(threw, !cases[i].written) << "case " << i;
    ::chmod(path.c_str(), 0600);
    // The mode is set to 0600 first, since an owner other than root could not read a file left at
    // 0200 or 0.
    EXPECT_EQ(ReadFile(path), cases[i].written ? "[plugin]\nxf=2\n" : "[plugin]\nxf=1\n")
        << "case " << i;
  }
  EXPECT_EQ(FolderEntries().size(), cases.size());  // no temporaries
}

// The write passes two links, quenbrel.ini to middle.ini to real/target.ini. The second target is
// relative and must be resolved from the folder that holds the link, not from the working
// directory.
TEST_F(IniFileTest, WriteGoesThroughSymbolicLinksToTheirTarget) {
  fs::create_directory(PathOf("real"));
  WriteFile(PathOf("real/target.ini"), "[plugin]\nxf=1\n");
  fs::create_symlink("real/target.ini", PathOf("middle.ini"));  // relative to the link's folder
  fs::create_symlink(PathOf("middle.ini"), PathOf("quenbrel.ini"));
  TIniFile(PathOf("quenbrel.ini")).WriteInteger("plugin", "xf", 2);
  // A replace at the link's own name would leave a regular file here and the old value in the
  // target.
  EXPECT_TRUE(fs::is_symlink(PathOf("quenbrel.ini")));
  EXPECT_TRUE(fs::is_symlink(PathOf("middle.ini")));
  EXPECT_EQ(ReadFile(PathOf("real/target.ini")), "[plugin]\nxf=2\n");
  // The listing covers the folder of the links only; it shows that no temporary file stayed beside
  // them.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"middle.ini", "quenbrel.ini", "real"}));

  // A link to a file that does not exist yet creates the target; a loop is refused.
  fs::create_symlink("real/new.ini", PathOf("dangling.ini"));
  TIniFile(PathOf("dangling.ini")).WriteInteger("plugin", "yf", 3);
  EXPECT_EQ(ReadFile(PathOf("real/new.ini")), "[plugin]\nyf=3\n");
  // Each link names the other, so following them never reaches a file. The write has to give up
  // with its usual exception.
  fs::create_symlink("loop-b.ini", PathOf("loop-a.ini"));
  fs::create_symlink("loop-a.ini", PathOf("loop-b.ini"));
  EXPECT_THROW(TIniFile(PathOf("loop-a.ini")).WriteInteger("plugin", "xf", 1), EIniFileException);
  EXPECT_TRUE(fs::is_symlink(PathOf("loop-a.ini")));
}

// A process id that belonged to a process that has ended.
pid_t EndedProcessId() {
  // The child is also waited for, because an ended process keeps its id until then and would still
  // look alive to a check by id. Afterwards the system is free to give the id out again.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// A temporary file is named after the settings file, followed by ".tmp", a process id, "-" and a
// number. A save removes those whose process has ended, and also those under its own process id.
TEST_F(IniFileTest, WriteRemovesTheStaleTemporariesOfKilledSaves) {
  const std::string path = PathOf("quenbrel.ini");
  WriteFile(path, "[plugin]\nxf=1\n");
  const std::string dead = std::to_string(EndedProcessId());
  const std::vector<std::string> stale = {"quenbrel.ini.tmp" + dead + "-0",
                                          "quenbrel.ini.tmp" + dead + "-17",
                                          "quenbrel.ini.tmp" + std::to_string(::getpid()) + "-5"};
  // Near misses that must survive: no number after the id, an id that is not a number, another
  // file's name in front, or more text after the number. Removing them would delete files that no
  // save is known to have made.
  const std::vector<std::string> kept = {
      "quenbrel.ini.tmp1-0",  // process 1 is alive: perhaps a save under way
      "quenbrel.ini.tmp" + dead,     "quenbrel.ini.tmp" + dead + "-",     "quenbrel.ini.tmpx-1",
      "other.ini.tmp" + dead + "-0", "quenbrel.ini.tmp" + dead + "-1.bak"};
  for (const std::string& name : stale) WriteFile(PathOf(name), "[plugin]\nxf=");
  for (const std::string& name : kept) WriteFile(PathOf(name), "mine");
  TIniFile(path).WriteInteger("plugin", "xf", 2);
  std::vector<std::string> expected = kept;
  expected.push_back("quenbrel.ini");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(), expected);
  EXPECT_EQ(ReadFile(path), "[plugin]\nxf=2\n");
}

#endif

TEST_F(IniFileTest, WriteIntegersStoresAllInOneReplaceOrNothing) {
  const std::string path = PathOf("quenbrel.ini");
  const std::string original = "[plugin]\nalignf=4\nxf=1\n";
  WriteFile(path, original);
  TIniFile ini(path);
  // The key already there is replaced where it stands, the new one is added after the section's
  // last key, and alignf is untouched.
  ini.WriteIntegers("plugin", {{"xf", 40}, {"yf", -3}});
  EXPECT_EQ(ReadFile(path), "[plugin]\nalignf=4\nxf=40\nyf=-3\n");

  // A key that cannot be stored fails the whole write: the keys before it are not written either.
  WriteFile(path, original);
  EXPECT_THROW(ini.WriteIntegers("plugin", {{"xf", 40}, {"y=f", 2}}), EIniFileException);
  EXPECT_EQ(ReadFile(path), original);
}

TEST_F(IniFileTest, AFileBeyondTheSizeLimitReadsAsMissingAndIsNotRewritten) {
  const std::string path = PathOf("quenbrel.ini");
  // The key stands at the very start, so a reader that merely stopped at the limit would still
  // find 7. Getting the default shows that the whole file is passed over.
  const std::string huge =
      "[plugin]\nxf=7\n; " + std::string(limits::kMaxSettingsFileBytes, '-') + "\n";
  WriteFile(path, huge);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("plugin", "xf", 40), 40);
  // If the write treated the file as missing, as the read does, it would replace all of this
  // content with a single key.
  EXPECT_THROW(ini.WriteInteger("plugin", "xf", 2), EIniFileException);
  EXPECT_EQ(ReadFile(path), huge);
  // The number is part of the expected text, so a change of kMaxSettingsFileBytes needs a change
  // here too.
  EXPECT_EQ(ini.LeftAsItIs(), "is larger than 1048576 bytes");
}

// LeftAsItIs gives the reason why a write would leave the file alone, worded to follow the file's
// name, or no value when a write may go ahead.
TEST_F(IniFileTest, OnlyAFileThatNoWriteReplacesIsLeftAsItIs) {
  const std::string path = PathOf("quenbrel.ini");
  TIniFile ini(path);
  EXPECT_EQ(ini.LeftAsItIs(), std::nullopt);  // missing: the save makes it
  WriteFile(path, "[plugin]\nxf=7\n");
  EXPECT_EQ(ini.LeftAsItIs(), std::nullopt);
  EXPECT_EQ(TIniFile(folder_.string()).LeftAsItIs(), "is a folder, not a regular file");
}

// Some editors start a UTF-8 file with a byte-order mark: the first section is still found,
// and the file keeps its mark (and gets no second section) when written.
TEST_F(IniFileTest, AUtf8MarkBeforeTheFirstSectionIsSkippedAndKept) {
  const std::string path = PathOf("quenbrel.ini");
  // A hexadecimal escape takes in every hexadecimal digit that follows; "[" is not one, so the
  // last escape ends after BF.
  WriteFile(path, "\xEF\xBB\xBF[plugin]\r\nxf=7\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("plugin", "xf", 40), 7);
  ini.WriteIntegers("plugin", {{"xf", 8}, {"yf", 9}});
  EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF[plugin]\r\nxf=8\r\nyf=9\r\n");
}

#ifndef _WIN32
// A FIFO at the settings file's name has no writer: it reads as missing at once, says what it
// is, and is never replaced by a regular file.
TEST_F(IniFileTest, AFifoIsReadAsMissingWithoutWaitingAndNotReplaced) {
  const std::string path = PathOf("quenbrel.ini");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  TIniFile ini(path);
  // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
  // here, so code that waited would hang the test instead of failing it.
  EXPECT_EQ(ini.ReadInteger("plugin", "xf", 40), 40);
  EXPECT_EQ(ini.LeftAsItIs(), "is a FIFO, not a regular file");
  EXPECT_THROW(ini.WriteInteger("plugin", "xf", 2), EIniFileException);
  EXPECT_TRUE(fs::is_fifo(path));
}
#endif

}  // namespace
}  // namespace quenbrel
