/*
 * Matches stored values to published setters by exact name and runs them. ApplyStoredProperties
 * passes each value to SetStoredProperty, which asks the target for its list, finds the entry and
 * calls its setter. The builders at the end wrap a typed setter in a lambda that converts or
 * checks the stored value first, so a refused value throws before that setter runs.
 */
#include "framework/stored_properties.h"

#include <algorithm>
#include <utility>

#include "framework/exception.h"

namespace quenbrel {
namespace {

[[noreturn]] void InvalidValue() { throw Exception("Invalid property value"); }

}  // namespace

bool SetStoredProperty(PropertyPublisher& target, const StoredProperty& property) {
  // Asked for again at each value, so a list that an earlier setter changed is seen as it now
  // stands.
  std::vector<PublishedProperty> published = target.PublishedProperties();
  auto found = std::find_if(published.begin(), published.end(),
                            [&](const PublishedProperty& p) { return p.name == property.name; });
  if (found == published.end()) return false;
  found->set(property);
  return true;
}

bool SetPublishedProperty(TComponent& component, const StoredProperty& property) {
  // A component that is no publisher gives false, just like an unknown name.
  auto* publisher = dynamic_cast<PropertyPublisher*>(&component);
  return publisher != nullptr && SetStoredProperty(*publisher, property);
}

void ApplyStoredProperties(PropertyPublisher& target, std::string_view componentName,
                           const std::vector<StoredProperty>& values) {
  for (const StoredProperty& property : values) {
    std::string where = "Error reading " + std::string(componentName) + "." + property.name + ": ";
    bool known = false;
    try {
      known = SetStoredProperty(target, property);
    } catch (const Exception& error) {
      throw Exception(where + error.Message());
    }
    // Thrown outside the try block; inside it, the catch would put the prefix on twice.
    if (!known) throw Exception(where + "Property " + property.name + " does not exist");
  }
}

PublishedProperty IntegerProperty(std::string name, std::int64_t minimum, std::int64_t maximum,
                                  std::function<void(std::int64_t)> set) {
  return {std::move(name), [minimum, maximum, set = std::move(set)](const StoredProperty& value) {
            std::int64_t number = value.AsInteger();
            // Both bounds are allowed: with 0 to 100, 100 is set and 101 throws.
            if (number < minimum || number > maximum) InvalidValue();
            set(number);
          }};
}

PublishedProperty BooleanProperty(std::string name, std::function<void(bool)> set) {
  return {std::move(name),
          [set = std::move(set)](const StoredProperty& value) { set(value.AsBoolean()); }};
}

PublishedProperty StringProperty(std::string name, std::function<void(const std::string&)> set) {
  return {std::move(name), [set = std::move(set)](const StoredProperty& value) {
            if (!value.quoted) InvalidValue();
            set(value.value);
          }};
}

PublishedProperty EnumProperty(std::string name, std::vector<std::string> identifiers,
                               std::function<void(int)> set) {
  return {std::move(name), [identifiers = std::move(identifiers),
                            set = std::move(set)](const StoredProperty& value) {
            // Identifiers are stored bare, so a quoted text is refused even if it spells one. The
            // match is case-sensitive; with identifiers A and B, the value B sets index 1.
            if (value.quoted) InvalidValue();
            auto found = std::find(identifiers.begin(), identifiers.end(), value.value);
            if (found == identifiers.end()) InvalidValue();
            set(static_cast<int>(found - identifiers.begin()));
          }};
}

}  // namespace quenbrel
