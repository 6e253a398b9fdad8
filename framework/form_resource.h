// Form resources: the designed properties of a form and of its components, kept as text in the
// form-description layout:
//
//   object Form1: TForm1
//     Left = 192
//     Caption = 'quenbrel'
//     OnCreate = FormCreate
//     object img1: TImage
//       Align = alClient
//     end
//   end
//
// Values are kept as written (numbers, identifiers, True/False, quoted strings with '' for a
// quote); the loader gives them their meaning through each component's setters, in stored order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenbrel {

struct StoredProperty {
  std::string name;   // may be dotted: Player.Channels
  std::string value;  // as written; a quoted string is stored unquoted in `text`
  bool quoted = false;

  // The value as a signed 32-bit number; throws Exception when it is not one.
  std::int32_t AsInteger() const;
  // True or False; throws otherwise.
  bool AsBoolean() const;
};

struct StoredObject {
  std::string name;
  std::string className;
  std::vector<StoredProperty> properties;
  std::vector<StoredObject> children;
};

// Throws Exception with the line number when the text is malformed.
StoredObject ParseFormResource(std::string_view text);

}  // namespace quenbrel
