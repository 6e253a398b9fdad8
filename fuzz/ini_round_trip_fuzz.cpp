// Read, write one key, read again, on any file and any names: a write that succeeds makes the key
// read back as written, keeps what every other key reads, and keeps every other line in its
// order (it replaces one line or adds the key's line, after a new section header where the
// section was missing); a write that fails leaves the file byte for byte. Neither leaves a
// temporary file behind.
//
// Input: the file's bytes, NUL, the section, NUL, the key, NUL, the value. Missing parts take the
// plug-in's own: section "plugin", key "xf", value "40".
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/exception.h"
#include "framework/ini_file.h"
#include "fuzz/fuzz_support.h"

namespace {

using quenbrel::fuzz::PropertyBroken;
using quenbrel::fuzz::TrimBlanks;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return lower;
}

// The lines' texts: split at LF, a CR before the LF dropped, and so is a lone CR that ends the
// file (a write may turn it into a whole line end). Whether that changed what a key says is for
// the reads before and after to tell.
std::vector<std::string> LineTexts(std::string_view content) {
  std::vector<std::string> lines;
  while (!content.empty()) {
    const std::size_t lf = content.find('\n');
    if (lf == std::string_view::npos) {
      if (content.back() == '\r') content.remove_suffix(1);
      lines.emplace_back(content);
      break;
    }
    std::string_view line = content.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    content.remove_prefix(lf + 1);
  }
  return lines;
}

// Every (section, key) name pair the file could be asked for: the text before a '=' on each line
// under the last header-looking line. Reading each of them before and after tells whether the
// write changed the meaning of anything but its own key.
std::set<std::pair<std::string, std::string>> NamePairs(const std::vector<std::string>& lines) {
  std::set<std::pair<std::string, std::string>> pairs;
  std::string section;
  for (const std::string& line : lines) {
    const std::string_view text = TrimBlanks(line);
    if (!text.empty() && text.front() == '[') {
      const std::size_t close = text.find(']');
      section = TrimBlanks(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
      continue;
    }
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos) {
      pairs.emplace(section, TrimBlanks(text.substr(0, equals)));
    }
  }
  return pairs;
}

bool SameName(std::string_view a, std::string_view b) {
  return Lower(TrimBlanks(a)) == Lower(TrimBlanks(b));
}

void CheckLinesKept(const std::vector<std::string>& before, const std::vector<std::string>& after,
                    std::string_view section, std::string_view key) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::size_t removed = before.size() - prefix - suffix;
  const std::size_t added = after.size() - prefix - suffix;
  if (removed > 1 || added > 2 || (removed == 1 && added != 1) || added == 0) {
    // added == 0 with removed == 0: the write changed no line (the value was already there).
    if (!(removed == 0 && added == 0)) {
      PropertyBroken("the write changed " + std::to_string(removed) + " lines and wrote " +
                     std::to_string(added));
    }
  }
  for (std::size_t i = prefix; i < prefix + added; ++i) {
    const std::string_view line = TrimBlanks(after[i]);
    const bool header = !line.empty() && line.front() == '[';
    const std::size_t equals = line.find('=');
    const bool keyLine =
        !header && equals != std::string_view::npos && SameName(line.substr(0, equals), key);
    const bool sectionHeader = header && added == 2 && i == prefix &&
                               SameName(line.substr(1, line.find(']') - 1), section);
    if (!keyLine && !sectionHeader) {
      PropertyBroken("the write put a line of its own: \"" + std::string(after[i]) + "\"");
    }
  }
}

// The file's text without the UTF-8 byte-order mark that may lead it: the mark is no line's text,
// and the write keeps it where it was.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
std::string_view WithoutMark(std::string_view text) {
  return text.substr(0, kUtf8Mark.size()) == kUtf8Mark ? text.substr(kUtf8Mark.size()) : text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenbrel::fuzz;
  const std::vector<std::string_view> parts =
      SplitInput(AsText({data, size}), std::string_view("\0", 1), 4);
  const std::string_view content = parts[0];
  const std::string_view section = parts.size() > 1 ? parts[1] : "plugin";
  const std::string_view key = parts.size() > 2 ? parts[2] : "xf";
  const std::string_view value = parts.size() > 3 ? parts[3] : "40";

  EmptyScratchFolder();
  const std::string path = ScratchFolder() + "quenbrel.ini";
  const std::string reference = ScratchFolder() + "before";  // read only, never written by TIniFile
  WriteWholeFile(path, content);
  WriteWholeFile(reference, content);
  const std::vector<std::string> before = LineTexts(WithoutMark(content));

  quenbrel::TIniFile ini(path);
  bool written = true;
  try {
    ini.WriteString(section, key, value);
  } catch (const quenbrel::EIniFileException&) {
    written = false;
  }
  if (ScratchFolderNames() != std::vector<std::string>{"before", "quenbrel.ini"}) {
    PropertyBroken("the write left other files in the folder");
  }
  const std::string now = ReadWholeFile(path);
  if (!written) {
    if (now != content) PropertyBroken("a failed write changed the file");
    return 0;
  }

  if (ini.ReadString(section, key, "\x01missing") != TrimBlanks(value)) {
    PropertyBroken("the written key does not read back as written");
  }
  const quenbrel::TIniFile old(reference);
  for (const auto& [otherSection, otherKey] : NamePairs(before)) {
    if (SameName(otherSection, section) && SameName(otherKey, key)) continue;
    if (old.ReadString(otherSection, otherKey, "\x01missing") !=
        ini.ReadString(otherSection, otherKey, "\x01missing")) {
      PropertyBroken("the write changed what [" + otherSection + "] " + otherKey + " reads");
    }
  }
  if ((WithoutMark(content).size() != content.size()) != (WithoutMark(now).size() != now.size())) {
    PropertyBroken("the write did not keep the file's byte-order mark as it was");
  }
  CheckLinesKept(before, LineTexts(WithoutMark(now)), section, key);
  return 0;
}
