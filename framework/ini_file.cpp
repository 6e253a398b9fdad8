#include "framework/ini_file.h"

#include <string>
#include <utility>
#include <vector>

#include "framework/exception.h"
#include "framework/limits.h"
#include "platform/files.h"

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

// A UTF-8 byte-order mark, as some editors write at the start of a text file.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Takes a UTF-8 mark off the start of content; whether there was one.
bool TakeUtf8Mark(std::string_view& content) {
  if (content.substr(0, kUtf8Mark.size()) != kUtf8Mark) return false;
  content.remove_prefix(kUtf8Mark.size());
  return true;
}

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

// Puts content in place of the settings file at path: through its symbolic links, never over a
// read-only file, clearing our stale temporaries first.
bool SaveFile(const std::string& path, std::string_view content) {
  const std::string target = files::FollowLinks(path);
  if (target.empty() || files::IsReadOnlyFile(target)) return false;
  files::RemoveStaleTemporaries(target);
  return files::ReplaceFileAtomically(target, content);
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

std::optional<std::string> TIniFile::LeftAsItIs() const {
  std::string content;
  std::string reason;
  const files::ReadResult read =
      files::ReadWholeFile(fileName_, content, limits::kMaxSettingsFileBytes, &reason);
  if (read != files::ReadResult::kTooLarge && read != files::ReadResult::kNotRegular)
    return std::nullopt;
  return reason;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  std::string content;
  if (files::ReadWholeFile(fileName_, content, limits::kMaxSettingsFileBytes) !=
      files::ReadResult::kRead)
    return std::string(defaultValue);
  std::string_view text = content;
  TakeUtf8Mark(text);
  const std::vector<Line> lines = SplitLines(text);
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
  // Only a file that could be read whole, or none, is rewritten.
  const files::ReadResult read =
      files::ReadWholeFile(fileName_, content, limits::kMaxSettingsFileBytes);
  if (read != files::ReadResult::kRead && read != files::ReadResult::kMissing) throw failure;
  std::string_view text = content;
  const bool marked = TakeUtf8Mark(text);
  std::vector<Line> lines = SplitLines(text);
  for (const KeyValue& entry : values) SetKey(lines, section, entry.first, entry.second);
  if (!SaveFile(fileName_, (marked ? std::string(kUtf8Mark) : std::string()) + JoinLines(lines)))
    throw failure;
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
