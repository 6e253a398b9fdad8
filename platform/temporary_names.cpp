/*
 * Writes a temporary's name and reads the process id back out of it; both build the same prefix,
 * so they must change together.
 */
#include "platform/temporary_names.h"

namespace quenbrel::files {

std::string TemporaryName(std::string_view base, unsigned long processId, unsigned sequence) {
  return std::string(base) + ".tmp" + std::to_string(processId) + "-" + std::to_string(sequence);
}

long TemporaryOwner(std::string_view name, std::string_view base) {
  const std::string prefix = std::string(base) + ".tmp";
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  // The dash's index is the count of id digits: at most nine, so 999999999 still fits a 32-bit
  // long and stol cannot throw.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size() || dash > 9) return -1;
  const auto digits = [](std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1))) return -1;
  return std::stol(std::string(name.substr(0, dash)));
}

}  // namespace quenbrel::files
