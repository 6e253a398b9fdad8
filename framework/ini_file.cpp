#include "framework/ini_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/exception.h"
#include "framework/limits.h"

namespace quenbrel {
namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// One line of the file: its text and the line break that ended it ("" for a last line without).
struct Line {
  std::string text;
  std::string ending;
};

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  while (!content.empty()) {
    const std::size_t newline = content.find('\n');
    if (newline == std::string_view::npos) {
      // A CR at the very end of the file ends its last line, as it would before an LF: the
      // line keeps its meaning when another line is added after it.
      const bool cr = content.back() == '\r';
      if (cr) content.remove_suffix(1);
      lines.push_back({std::string(content), cr ? "\r" : ""});
      break;
    }
    std::string_view text = content.substr(0, newline);
    const bool crlf = !text.empty() && text.back() == '\r';
    if (crlf) text.remove_suffix(1);
    lines.push_back({std::string(text), crlf ? "\r\n" : "\n"});
    content.remove_prefix(newline + 1);
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string content;
  for (const Line& line : lines) content += line.text + line.ending;
  return content;
}

// The name of the section that a line starts, if it starts one.
std::optional<std::string_view> SectionHeader(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  const std::string_view rest = trimmed.substr(1);
  return Trim(rest.substr(0, rest.find(']')));
}

struct KeyLine {
  std::string_view name;
  std::size_t equalsAt;  // index of the '=' in the line
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const std::size_t equalsAt = line.find('=');
  if (equalsAt == std::string_view::npos) return std::nullopt;
  const std::string_view name = Trim(line.substr(0, equalsAt));
  if (name.empty()) return std::nullopt;
  return KeyLine{name, equalsAt};
}

// Where a key stands in the file: the first section of its name, the first key line of its name
// in that section, and the section's last line that is neither blank nor a comment (the header
// when it has none). A new key goes after that line, so that blank lines and comments in front
// of the next section stay with it.
struct KeyLocation {
  std::size_t section = kNotFound;
  std::size_t key = kNotFound;
  std::size_t lastContent = kNotFound;
};

KeyLocation Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  KeyLocation location;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto header = SectionHeader(lines[i].text);
    if (location.section == kNotFound) {
      if (header && EqualIgnoringCase(*header, section)) {
        location.section = i;
        location.lastContent = i;
      }
      continue;
    }
    if (header) break;  // the next section, maybe a later one of the same name, ends ours
    const std::string_view trimmed = Trim(lines[i].text);
    if (!trimmed.empty() && trimmed.front() != ';') location.lastContent = i;
    if (location.key == kNotFound) {
      const auto keyLine = ParseKeyLine(lines[i].text);
      if (keyLine && EqualIgnoringCase(keyLine->name, key)) location.key = i;
    }
  }
  return location;
}

enum class ReadResult { kRead, kMissing, kFailed };

// Reads the whole file; kMissing when it does not exist.
ReadResult ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      content.append(buffer, static_cast<std::size_t>(count));
      if (content.size() > limits::kMaxSettingsFileBytes) {
        ::close(fd);
        content.clear();
        return ReadResult::kFailed;
      }
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return ReadResult::kFailed;
    }
  }
  ::close(fd);
  return ReadResult::kRead;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a write must change: path itself, or the file at the end of its chain of symbolic
// links, so that a linked settings file is written through to its target. Empty when the chain
// loops or cannot be read.
std::string FollowSymlinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return {};
}

// A file that nobody may write (no write permission bit at all) is read-only, as the read-only
// attribute makes a file on Windows: it is refused whoever asks, root included.
bool IsReadOnlyFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

// The name of one of our temporary files for path: path + ".tmp<pid>-<n>".
std::string TemporaryName(const std::string& path, long pid, unsigned n) {
  return path + ".tmp" + std::to_string(pid) + "-" + std::to_string(n);
}

// The process id in a temporary file's name made by TemporaryName for a file called base, or -1
// when the name is not one of ours.
long TemporaryOwner(std::string_view name, std::string_view base) {
  const std::string prefix = std::string(base) + ".tmp";
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size() || dash > 9) return -1;
  const auto digits = [](std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1))) return -1;
  return std::stol(std::string(name.substr(0, dash)));
}

// Removes what a save killed part way left behind: our temporary files for path whose process is
// gone (or is this one, which has no save under way while it starts another). Those of a live
// process, perhaps another copy saving right now, stay.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(directory)) {
    const long owner = TemporaryOwner(entry->d_name, base);
    if (owner <= 0) continue;
    const bool gone = ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
    if (gone || owner == ::getpid()) stale.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(directory);
  for (const std::string& file : stale) ::unlink(file.c_str());
}

// Replaces the file at path by content so that the file holds either its old or its new content
// at every moment, whatever fails: the content goes to a new file in the same folder, which is
// flushed to the disk and then renamed over the original. The original's permission bits are kept
// (a new file gets the usual 0666 less the umask). On failure the temporary file is removed.
bool ReplaceFileAtomically(const std::string& path, std::string_view content) {
  static std::atomic<unsigned> sequence{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(path, static_cast<long>(::getpid()), sequence++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  struct stat original {};
  bool ok = true;
  if (::stat(path.c_str(), &original) == 0) {
    ok = ::fchmod(fd, original.st_mode & 07777) == 0;
  } else if (errno != ENOENT) {
    ok = false;
  }
  ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable; the new content is in place either way.
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

// Puts content in place of the settings file at path: through its symbolic links, never over a
// read-only file, clearing our stale temporaries first.
bool SaveFile(const std::string& path, std::string_view content) {
  const std::string target = FollowSymlinks(path);
  if (target.empty() || IsReadOnlyFile(target)) return false;
  RemoveStaleTemporaries(target);
  return ReplaceFileAtomically(target, content);
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool HasBlankAtAnEnd(std::string_view text) {
  return !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
}

// Whether the names and the value can be stored on their lines and be found there again: the
// reader trims blanks around names and values, so text with blanks at either end would come back
// otherwise, or not at all.
bool Storable(std::string_view section, std::string_view key, std::string_view value) {
  return !HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value) &&
         !HasBlankAtAnEnd(section) && !HasBlankAtAnEnd(key) && !HasBlankAtAnEnd(value) &&
         section.find(']') == std::string_view::npos && !key.empty() && key.front() != ';' &&
         key.front() != '[' && key.find('=') == std::string_view::npos;
}

// Sets key in section to value within the file's lines (see TIniFile::WriteString).
void SetKey(std::vector<Line>& lines, std::string_view section, std::string_view key,
            std::string_view value) {
  // New lines take the file's own line breaks, judged by its first line.
  std::string newline =
      lines.empty() || lines.front().ending.empty() ? std::string("\n") : lines.front().ending;
  if (newline == "\r") newline = "\r\n";
  const std::string keyText = std::string(key) + "=" + std::string(value);
  const KeyLocation location = Locate(lines, section, key);
  const auto insertAfter = [&](std::size_t index, std::vector<Line> added) {
    // An unfinished last line is ended first; a lone CR there becomes a whole line break.
    if (lines[index].ending.empty()) lines[index].ending = newline;
    if (lines[index].ending == "\r") lines[index].ending = "\r\n";
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index + 1), added.begin(),
                 added.end());
  };

  if (location.key != kNotFound) {
    // Keep the key's own spelling and the blanks around its '='; replace only the value.
    std::string& line = lines[location.key].text;
    std::size_t valueAt = ParseKeyLine(line)->equalsAt + 1;
    while (valueAt < line.size() && IsBlank(line[valueAt])) ++valueAt;
    line = line.substr(0, valueAt) + std::string(value);
  } else if (location.section != kNotFound) {
    insertAfter(location.lastContent, {{keyText, newline}});
  } else if (lines.empty()) {
    lines = {{"[" + std::string(section) + "]", newline}, {keyText, newline}};
  } else {
    insertAfter(lines.size() - 1,
                {{"[" + std::string(section) + "]", newline}, {keyText, newline}});
  }
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  std::string content;
  if (ReadWholeFile(fileName_, content) != ReadResult::kRead) return std::string(defaultValue);
  const std::vector<Line> lines = SplitLines(content);
  const KeyLocation location = Locate(lines, section, key);
  if (location.key == kNotFound) return std::string(defaultValue);
  const std::string& line = lines[location.key].text;
  return std::string(Trim(std::string_view(line).substr(ParseKeyLine(line)->equalsAt + 1)));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t defaultValue) const {
  return ParseIniInteger(ReadString(section, key, "")).value_or(defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  WriteStrings(section, {{key, value}});
}

void TIniFile::WriteStrings(std::string_view section, const std::vector<KeyValue>& values) {
  const EIniFileException failure("Unable to write to " + fileName_);
  // Each key is checked in its turn: the first that cannot be stored ends the write, before any
  // later key is looked at and before anything reaches the file.
  for (const KeyValue& entry : values) {
    if (!Storable(section, entry.first, entry.second)) throw failure;
  }
  std::string content;
  if (ReadWholeFile(fileName_, content) == ReadResult::kFailed) throw failure;
  std::vector<Line> lines = SplitLines(content);
  for (const KeyValue& entry : values) SetKey(lines, section, entry.first, entry.second);
  if (!SaveFile(fileName_, JoinLines(lines))) throw failure;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteIntegers(std::string_view section,
                             const std::vector<std::pair<std::string_view, std::int32_t>>& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const auto& entry : values) texts.push_back(std::to_string(entry.second));
  std::vector<KeyValue> strings;
  for (std::size_t i = 0; i < values.size(); ++i) strings.emplace_back(values[i].first, texts[i]);
  WriteStrings(section, strings);
}

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hexadecimal = false;
  if (!text.empty() && text.front() == '$') {
    hexadecimal = true;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hexadecimal = true;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;

  // Accumulate the magnitude; anything beyond 2^32 is out of range in either notation, so
  // stopping there keeps the 64-bit accumulator far from overflowing.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 32;
  const std::uint64_t base = hexadecimal ? 16 : 10;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    std::uint64_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (hexadecimal && c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint64_t>(c - 'a' + 10);
    } else if (hexadecimal && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint64_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    if (magnitude >= kLimit) return std::nullopt;
  }

  if (hexadecimal) {
    // A 32-bit pattern, negated modulo 2^32 under a '-'.
    const std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
  }
  const std::int64_t signedValue =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(signedValue);
}

}  // namespace quenbrel
