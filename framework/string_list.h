// TStringList: an ordered list of texts.
#pragma once

#include <string>
#include <vector>

#include "framework/component.h"

namespace quenbrel {

class TStringList : public TPersistent {
 public:
  int Add(std::string text);
  void Clear() { strings_.clear(); }
  int Count() const { return static_cast<int>(strings_.size()); }
  // The text at index; an index outside 0..Count-1 gives an empty text.
  const std::string& Strings(int index) const;

 private:
  std::vector<std::string> strings_;
};

}  // namespace quenbrel
