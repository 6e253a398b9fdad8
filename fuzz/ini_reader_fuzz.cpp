// The settings reader on any file: every read gives the default or a value that stands on one
// line, trimmed, the same whatever the default; integers read as the documented grammar says
// (checked against a reference written here from that grammar, not from the reader).
//
// Input: the file's bytes, then optionally NUL, a section name, NUL, a key name. Without them the
// plug-in's own section and keys are read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ini_file.h"
#include "fuzz/fuzz_support.h"

namespace {

using quenbrel::fuzz::PropertyBroken;
using quenbrel::fuzz::TrimBlanks;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blanks around; an optional sign; decimal digits in the signed 32-bit range, or '$' / "0x" /
// "0X" and hexadecimal digits of at most 32 bits, taken as two's complement and negated modulo
// 2^32 after a '-'.
std::optional<std::int32_t> ReferenceInteger(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = false;
  if (!text.empty() && text.front() == '$') {
    hex = true;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = true;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  const std::uint64_t base = hex ? 16 : 10;
  const std::uint64_t cap = hex ? 0xFFFFFFFFull : 0x80000000ull;
  std::uint64_t magnitude = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0 || std::uint64_t(digit) >= base) return std::nullopt;
    magnitude = magnitude * base + std::uint64_t(digit);
    if (magnitude > cap) return std::nullopt;
  }
  if (hex) {
    const std::uint32_t pattern = std::uint32_t(magnitude);
    return std::int32_t(negative ? 0u - pattern : pattern);
  }
  if (!negative && magnitude == cap) return std::nullopt;
  return negative ? std::int32_t(-std::int64_t(magnitude)) : std::int32_t(magnitude);
}

void CheckRead(const quenbrel::TIniFile& ini, std::string_view section, std::string_view key) {
  const std::string a = ini.ReadString(section, key,
                                       "\x01"
                                       "default-a");
  const std::string b = ini.ReadString(section, key,
                                       "\x01"
                                       "default-b");
  // Each read gives the stored value or its own default (a stored value may spell a default).
  const bool absent = a == "\x01"
                           "default-a" &&
                      b == "\x01"
                           "default-b";
  if (!absent && a != b) PropertyBroken("the value read depends on the default");
  if (absent) return;
  if (a.find('\n') != std::string::npos) PropertyBroken("a value reaches past its line");
  if (TrimBlanks(a) != a) PropertyBroken("a value was read with blanks around it");
  const std::int32_t missing = 0x5eed;
  const std::int32_t read = ini.ReadInteger(section, key, missing);
  if (read != ReferenceInteger(a).value_or(missing)) {
    PropertyBroken("\"" + a + "\" read as the integer " + std::to_string(read));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenbrel::fuzz;
  const std::vector<std::string_view> parts =
      SplitInput(AsText({data, size}), std::string_view("\0", 1), 3);
  const std::string path = ScratchFolder() + "read.ini";
  WriteWholeFile(path, parts[0]);
  const quenbrel::TIniFile ini(path);
  if (parts.size() == 3) {
    CheckRead(ini, parts[1], parts[2]);
  } else {
    for (const char* key : {"orientation", "alignf", "xf", "yf", "sy", "sx1", "sx2"}) {
      CheckRead(ini, "plugin", key);
    }
  }
  // The grammar straight on the bytes, as a value with line breaks never is.
  const std::string_view text = parts.back().substr(0, 64);
  if (quenbrel::ParseIniInteger(text) != ReferenceInteger(text)) {
    PropertyBroken("ParseIniInteger differs from the grammar on \"" + std::string(text) + "\"");
  }
  return 0;
}
