#include "framework/ini_file.h"

#include <utility>

#include "framework/exception.h"

namespace quenbrel {

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(std::string_view, std::string_view,
                                 std::string_view defaultValue) const {
  return std::string(defaultValue);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t defaultValue) const {
  return ParseIniInteger(ReadString(section, key, "")).value_or(defaultValue);
}

void TIniFile::WriteString(std::string_view, std::string_view, std::string_view) {
  throw EIniFileException("Unable to write to " + fileName_);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

std::optional<std::int32_t> ParseIniInteger(std::string_view) { return std::nullopt; }

}  // namespace quenbrel
