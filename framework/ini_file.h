// TIniFile: reads and writes one INI settings file, one key at a time.
//
// The file format, as this reader understands it:
// - Lines end in "\n" or "\r\n"; a "\r" at the very end of the file also ends its last line.
//   Blanks are spaces and tabs.
// - A line whose first non-blank character is '[' starts a section; its name is the text up to
//   the first ']' (or to the end of the line), trimmed of blanks.
// - A line whose first non-blank character is ';' is a comment.
// - Any other line with a '=' is a key: the trimmed text before the first '=' is the name, the
//   trimmed text after it, up to the end of the line, the value. No quotes are removed and no
//   trailing comments are cut off. A line without '=' or with an empty name is not a key.
// - Section and key names are matched without regard to ASCII letter case.
// - Only the first section of a name counts; a later section of the same name is kept in the file
//   but neither read nor written. Within a section the first key of a name counts. Keys before
//   the first section belong to no section and are never found.
//
// Every read opens the file afresh, so a read sees what the last write left. A write changes or
// adds one line (two for a new section, appended at the end of the file) and keeps every other
// byte; new lines end like the file's first line, or in "\n" in a new file. The file is replaced
// as a whole and atomically: the new content goes to a temporary file in the same folder
// ("<name>.tmp<pid>-<n>"), is flushed to the disk and renamed over the original, whose permission
// bits it takes. So a full disk or a crash leaves either the old or the new file, never a
// truncated or half-written one; the temporaries a killed save leaves behind are removed by the
// next save. A symbolic link is written through to the file it names, and a file without any
// write permission bit (read-only) is never replaced, whoever writes. A file larger than
// limits::kMaxSettingsFileBytes, or one that is no regular file (a FIFO, a device), is read as
// missing and not rewritten. A UTF-8 byte-order mark at the start of the file is skipped when
// reading and kept when writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenbrel {

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // When the file is one that reads as missing and that no write replaces (larger than the
  // limit, or not a regular file): what it is, in words ("is larger than 1048576 bytes").
  std::optional<std::string> LeftAsItIs() const;

  // The value of key in section, or defaultValue when the file, the section or the key is
  // missing or the file cannot be read.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

  // The value of key in section read as a signed 32-bit integer (see ParseIniInteger), or
  // defaultValue when it is missing or not such a number.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue) const;

  // Sets key in section to value and keeps every other line of the file as it was, its line
  // endings too. A missing file or section is created; a missing key is added at the end of its
  // section. Throws EIniFileException "Unable to write to <FileName()>" when the file cannot be
  // read or replaced (or is read-only), or when a name or the value could not be stored and found
  // again (a line break anywhere, blanks at either end of a name or the value, ']' in the section
  // name, a key name that is empty, holds '=' or begins with ';' or '['); the file is then left
  // exactly as it was. An existing key keeps its own spelling and the blanks around its '=';
  // only its value is replaced.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Stores value as decimal text; throws as WriteString.
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  // Sets several keys of section, in the order given, in one replace of the file: either every
  // value reaches the file or none does. Throws as WriteString; a key that cannot be stored ends
  // the write before the keys after it are looked at.
  using KeyValue = std::pair<std::string_view, std::string_view>;
  void WriteStrings(std::string_view section, const std::vector<KeyValue>& values);
  void WriteIntegers(std::string_view section,
                     const std::vector<std::pair<std::string_view, std::int32_t>>& values);

 private:
  std::string fileName_;
};

// The integer that text denotes, or nullopt when it denotes none. Blanks around the number are
// allowed; an optional '+' or '-' may lead. Then either decimal digits, whose value with its sign
// must lie in the signed 32-bit range, or '$' (or "0x" / "0X", read as '$') and hexadecimal
// digits. Hexadecimal text gives a 32-bit pattern, taken as two's complement as a 32-bit reader
// of '$' numbers does: "$FFFFFFFF" is -1, "$80000000" is INT32_MIN; a pattern needing more than
// 32 bits is not a number. A '-' before hexadecimal text negates the pattern modulo 2^32
// ("-$10" is -16, "-$FFFFFFFF" is 1). Anything else, including an empty text, a sign alone,
// blanks after the sign or trailing characters ("42A94967297"), is not a number.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

}  // namespace quenbrel
