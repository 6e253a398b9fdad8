/*
 * Parses the text line by line into a StoredObject tree and converts stored values when asked.
 * Unfinished objects wait on a stack: a property goes to the innermost one, and an end line moves
 * the finished object into its parent, or makes it the root once the stack is empty. Apart from
 * removing quotes the parser leaves values as text, and the quoted flag lets AsInteger and
 * AsBoolean refuse '12' or 'True' written as strings.
 */
#include "framework/form_resource.h"

#include <cctype>
#include <charconv>

#include "framework/exception.h"

namespace quenbrel {
namespace {

// Also removes the CR that a CRLF line break leaves. The cast is needed because isspace is
// undefined for negative char values, which non-ASCII bytes can have.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

[[noreturn]] void Malformed(std::size_t line, std::string_view what) {
  throw Exception("Form resource line " + std::to_string(line) + ": " + std::string(what));
}

// 'it''s' -> it's
bool Unquote(std::string_view text, std::string& out) {
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return false;
  out.clear();
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '\'') {
      // A quote inside must be followed by another before the closing one. In 'it''s' the pair at
      // 3 and 4 adds one quote; in 'a'' the quote at 2 has only the closing one after it, so it
      // fails.
      if (i + 2 >= text.size() || text[i + 1] != '\'') return false;
      ++i;
    }
    out += text[i];
  }
  return true;
}

}  // namespace

std::int32_t StoredProperty::AsInteger() const {
  std::int32_t value = 0;
  const char* begin = this->value.data();
  const char* end = begin + this->value.size();
  // from_chars stops at the first character that does not fit, so 12px parses as 12 with ptr short
  // of end and is refused. Values beyond 32 bits set error.
  auto [ptr, error] = std::from_chars(begin, end, value);
  if (quoted || error != std::errc() || ptr != end)
    throw Exception("Property " + name + " is not a number");
  return value;
}

bool StoredProperty::AsBoolean() const {
  if (!quoted && value == "True") return true;
  if (!quoted && value == "False") return false;
  throw Exception("Property " + name + " is not True or False");
}

StoredObject ParseFormResource(std::string_view text) {
  std::vector<StoredObject> open;  // the objects whose "end" has not come yet
  StoredObject root;
  bool haveRoot = false;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    std::string_view line = Trim(text.substr(0, newline));
    // npos + 1 would wrap to 0 and repeat the last line forever, hence the separate case.
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    ++lineNumber;
    if (line.empty()) continue;

    if (line.rfind("object ", 0) == 0) {
      std::string_view header = Trim(line.substr(7));
      std::size_t colon = header.find(':');
      if (colon == std::string_view::npos) Malformed(lineNumber, "object without a class");
      StoredObject object;
      object.name = std::string(Trim(header.substr(0, colon)));
      object.className = std::string(Trim(header.substr(colon + 1)));
      if (object.name.empty() || object.className.empty())
        Malformed(lineNumber, "object without a name");
      if (haveRoot && open.empty()) Malformed(lineNumber, "a second top-level object");
      open.push_back(std::move(object));
      haveRoot = true;
    } else if (line == "end") {
      if (open.empty()) Malformed(lineNumber, "end without object");
      StoredObject done = std::move(open.back());
      open.pop_back();
      if (open.empty()) {
        root = std::move(done);
      } else {
        open.back().children.push_back(std::move(done));
      }
    } else {
      // Splits at the first equals sign, so later ones belong to the value.
      std::size_t equals = line.find('=');
      if (open.empty() || equals == std::string_view::npos)
        Malformed(lineNumber, "expected name = value");
      StoredProperty property;
      property.name = std::string(Trim(line.substr(0, equals)));
      std::string_view value = Trim(line.substr(equals + 1));
      if (property.name.empty() || value.empty()) Malformed(lineNumber, "expected name = value");
      if (value.front() == '\'') {
        if (!Unquote(value, property.value)) Malformed(lineNumber, "unterminated string");
        property.quoted = true;
      } else {
        property.value = std::string(value);
      }
      open.back().properties.push_back(std::move(property));
    }
  }
  if (!open.empty()) Malformed(lineNumber, "object without end");
  if (!haveRoot) Malformed(lineNumber, "no object");
  return root;
}

}  // namespace quenbrel
