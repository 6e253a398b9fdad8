// Applying a component's stored property values (as the form resource holds them) through the
// component's own setters, one by one in the order stored, so that a setter's side effects (a
// rebuild, a rule that another property follows) happen as they would when the program itself
// set the property. A component with such properties publishes them by name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/component.h"
#include "framework/form_resource.h"

namespace quenbrel {

// A published property by its stored name (dotted for a sub-object's: "Player.Channels"), with
// the setter that a stored value goes through. The setter throws Exception for an unfit value.
struct PublishedProperty {
  std::string name;
  std::function<void(const StoredProperty&)> set;
};

// What a component with stored properties offers to the form loader.
class PropertyPublisher {
 public:
  virtual ~PropertyPublisher() = default;
  virtual std::vector<PublishedProperty> PublishedProperties() = 0;
};

// Sets one stored value through the publisher's setter; false when it has no such property.
bool SetStoredProperty(PropertyPublisher& target, const StoredProperty& property);

// The same for any component, in the shape of the form loader's PropertySetter: false when the
// component publishes no such property.
bool SetPublishedProperty(TComponent& component, const StoredProperty& property);

// Applies the values in their order. An unknown name or an unfit value throws Exception
// ("Error reading am1.Player.Channels: Invalid property value") after the values before it have
// been applied.
void ApplyStoredProperties(PropertyPublisher& target, std::string_view componentName,
                           const std::vector<StoredProperty>& values);

// Published properties whose setter checks the stored value first.
PublishedProperty IntegerProperty(std::string name, std::int64_t minimum, std::int64_t maximum,
                                  std::function<void(std::int64_t)> set);
PublishedProperty BooleanProperty(std::string name, std::function<void(bool)> set);
PublishedProperty StringProperty(std::string name, std::function<void(const std::string&)> set);
// An enumeration stored by the identifier of its value; set receives the value's index.
PublishedProperty EnumProperty(std::string name, std::vector<std::string> identifiers,
                               std::function<void(int)> set);

}  // namespace quenbrel
