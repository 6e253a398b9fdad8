// Builds a form from its resource: the form's own properties, then each component in stored
// order, created, named, put on the form and given its stored properties through its setters
// in the order they are stored. Events name methods of the form, looked up in its method table.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "framework/form.h"
#include "framework/form_resource.h"
#include "framework/image.h"
#include "framework/notify_event.h"

namespace quenbrel {

struct FormMethods {
  std::map<std::string, TNotifyEvent, std::less<>> notify;
  std::map<std::string, TMouseEvent, std::less<>> mouse;
  std::map<std::string, TMouseMoveEvent, std::less<>> mouseMove;
};

// Makes a component of a stored class, owned by the form; nullptr for a class it does not know.
using ComponentFactory = std::function<TComponent*(std::string_view className, TForm& form)>;
// Sets a property that the framework's own classes do not have; false when there is none.
using PropertySetter = std::function<bool(TComponent& component, const StoredProperty& property)>;

// Throws Exception for an unknown class, property or method, or a malformed value.
void LoadForm(TForm& form, const StoredObject& resource, const ComponentFactory& createComponent,
              const FormMethods& methods, const PropertySetter& setOtherProperty);

// One stored component of a form, created, named, put on the form and given its stored
// properties, as LoadForm does for each (also to make a component again that has gone).
TComponent& LoadComponent(TForm& form, const StoredObject& stored,
                          const ComponentFactory& createComponent, const FormMethods& methods,
                          const PropertySetter& setOtherProperty);

// The component of the form with that name; nullptr when there is none.
TComponent* FindComponent(const TComponent& owner, std::string_view name);

}  // namespace quenbrel
