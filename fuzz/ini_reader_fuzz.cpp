// The settings reader on any file: every read gives the default or a value that stands on one
// line, trimmed, the same whatever the default; integers read as the documented grammar says
// (checked against a reference written here from that grammar, not from the reader).
//
// Input: the file's bytes, then optionally NUL, a section name, NUL, a key name. Without them the
// plug-in's own section and keys are read.
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "framework/ini_file.h"
#include "fuzz/fuzz_support.h"

namespace {

using quenbrel::fuzz::PropertyBroken;
using quenbrel::fuzz::TrimBlanks;

// Blanks around; an optional sign; decimal digits in the signed 32-bit range, or '$' / "0x" /
// "0X" and hexadecimal digits of at most 32 bits, taken as two's complement and negated modulo
// 2^32 after a '-'. The digits are read by std::from_chars into 64 bits and the range checked on
// that, so no accumulation of the reader's is repeated here.
std::optional<std::int32_t> ReferenceInteger(std::string_view text) {
  text = TrimBlanks(text);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  int base = 10;
  for (const std::string_view prefix : {"$", "0x", "0X"}) {
    if (text.starts_with(prefix)) {
      base = 16;
      text.remove_prefix(prefix.size());
      break;
    }
  }
  // Only digits follow: no second sign (from_chars would take a '-' of its own).
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  std::uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
  if (error != std::errc() || stop != end) return std::nullopt;  // beyond 64 bits is beyond 32
  if (base == 16) {
    if (magnitude > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
  }
  const std::uint64_t largest = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (magnitude > largest) return std::nullopt;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                  : static_cast<std::int32_t>(magnitude);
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
