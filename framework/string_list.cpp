/*
 * Appends texts and hands them out by reference.
 */
#include "framework/string_list.h"

#include <utility>

namespace quenbrel {

int TStringList::Add(std::string text) {
  strings_.push_back(std::move(text));
  return Count() - 1;
}

const std::string& TStringList::Strings(int index) const {
  // Static, so that the returned reference outlives the call.
  static const std::string empty;
  if (index < 0 || index >= Count()) return empty;
  return strings_[static_cast<std::size_t>(index)];
}

}  // namespace quenbrel
