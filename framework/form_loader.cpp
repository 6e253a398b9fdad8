/*
 * Applies a parsed StoredObject tree to live components by comparing class, property and value
 * names as text and calling the matching setters. The Set...Property helpers return true once they
 * have handled a name; false passes the property on, for forms and images through the common
 * control properties, and finally to the caller's setOtherProperty. A property that nobody takes
 * ends the load with an Exception. The form's own properties are applied before its children are
 * created, so components are added to a form that already has its stored size and events.
 */
#include "framework/form_loader.h"

#include "framework/exception.h"
#include "framework/timer.h"

namespace quenbrel {
namespace {

// A template because the three method tables hold different event types. The handler is returned
// by value, so the caller gets no reference into the table. A missing name throws rather than
// yielding an empty handler.
template <class Map>
auto Method(const Map& methods, const StoredProperty& property) {
  auto found = methods.find(property.value);
  if (found == methods.end()) throw Exception("Method " + property.value + " not found");
  return found->second;
}

// Names outside these four fall through to AsInteger, so 255 gives the colour 255 while clRed
// throws as not being a number.
TColor ColorValue(const StoredProperty& property) {
  if (property.value == "clBtnFace") return clBtnFace;
  if (property.value == "clFuchsia") return clFuchsia;
  if (property.value == "clBlack") return clBlack;
  if (property.value == "clWhite") return clWhite;
  return property.AsInteger();
}

bool SetControlProperty(TControl& control, const StoredProperty& property) {
  if (property.name == "Left")
    control.SetLeft(property.AsInteger());
  else if (property.name == "Top")
    control.SetTop(property.AsInteger());
  else if (property.name == "Width")
    control.SetWidth(property.AsInteger());
  else if (property.name == "Height")
    control.SetHeight(property.AsInteger());
  else if (property.name == "Visible")
    control.SetVisible(property.AsBoolean());
  else
    return false;
  return true;
}

bool SetFormProperty(TForm& form, const StoredProperty& property, const FormMethods& methods) {
  if (property.name == "Caption")
    form.SetCaption(property.value);
  else if (property.name == "ClientWidth")
    form.SetClientWidth(property.AsInteger());
  else if (property.name == "ClientHeight")
    form.SetClientHeight(property.AsInteger());
  else if (property.name == "Color")
    form.SetColor(ColorValue(property));
  else if (property.name == "BorderStyle") {
    // An unknown value throws here instead of returning false: false means the name is unknown,
    // and would pass the property on to setOtherProperty.
    if (property.value == "bsNone")
      form.SetBorderStyle(TFormBorderStyle::bsNone);
    else if (property.value == "bsSingle")
      form.SetBorderStyle(TFormBorderStyle::bsSingle);
    else if (property.value == "bsSizeable")
      form.SetBorderStyle(TFormBorderStyle::bsSizeable);
    else
      throw Exception("Unknown BorderStyle " + property.value);
  } else if (property.name == "OnCreate")
    form.OnCreate = Method(methods.notify, property);
  else if (property.name == "OnShow")
    form.OnShow = Method(methods.notify, property);
  else if (property.name == "OnDestroy")
    form.OnDestroy = Method(methods.notify, property);
  else
    return SetControlProperty(form, property);
  return true;
}

bool SetImageProperty(TImage& image, const StoredProperty& property, const FormMethods& methods) {
  if (property.name == "AutoSize")
    image.SetAutoSize(property.AsBoolean());
  else if (property.name == "Transparent")
    image.SetTransparent(property.AsBoolean());
  else if (property.name == "Align") {
    if (property.value == "alClient")
      image.SetAlign(TAlign::alClient);
    else if (property.value == "alNone")
      image.SetAlign(TAlign::alNone);
    else
      throw Exception("Unknown Align " + property.value);
  } else if (property.name == "OnMouseDown")
    image.OnMouseDown = Method(methods.mouse, property);
  else if (property.name == "OnMouseUp")
    image.OnMouseUp = Method(methods.mouse, property);
  else if (property.name == "OnMouseMove")
    image.OnMouseMove = Method(methods.mouseMove, property);
  else
    return SetControlProperty(image, property);
  return true;
}

// Does not fall back to SetControlProperty as the form and image versions do, so a stored Left on
// a timer is accepted only if setOtherProperty takes it.
bool SetTimerProperty(TTimer& timer, const StoredProperty& property, const FormMethods& methods) {
  if (property.name == "Enabled")
    timer.SetEnabled(property.AsBoolean());
  else if (property.name == "Interval")
    timer.SetInterval(static_cast<std::uint32_t>(property.AsInteger()));
  else if (property.name == "OnTimer")
    timer.SetOnTimer(Method(methods.notify, property));
  else
    return false;
  return true;
}

// LoadComponent asks here before the caller's factory, so that factory cannot replace TImage or
// TTimer. Null means the class is not one of these, not that creation failed.
TComponent* CreateFrameworkComponent(std::string_view className, TForm& form) {
  if (className == "TImage") return &CreateComponent<TImage>(form);
  if (className == "TTimer") return &CreateComponent<TTimer>(form);
  return nullptr;
}

}  // namespace

// Compares names exactly, case included, and looks only at the owner's direct components. With
// duplicate names the first in component order is returned.
TComponent* FindComponent(const TComponent& owner, std::string_view name) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    if (owner.Components(i)->Name() == name) return owner.Components(i);
  }
  return nullptr;
}

// The stored class name of the form is not checked, since the caller supplies the form already
// made. A throw stops the load where it is, and properties set before it stay set.
void LoadForm(TForm& form, const StoredObject& resource, const ComponentFactory& createComponent,
              const FormMethods& methods, const PropertySetter& setOtherProperty) {
  form.SetName(resource.name);
  for (const StoredProperty& property : resource.properties) {
    // setOtherProperty may be an empty std::function, and calling one throws
    // std::bad_function_call, so it is tested first. It is asked only about properties the form
    // did not take.
    if (!SetFormProperty(form, property, methods) &&
        !(setOtherProperty && setOtherProperty(form, property)))
      throw Exception("Unknown property " + property.name + " of " + resource.name);
  }
  for (const StoredObject& child : resource.children)
    LoadComponent(form, child, createComponent, methods, setOtherProperty);
}

TComponent& LoadComponent(TForm& form, const StoredObject& stored,
                          const ComponentFactory& createComponent, const FormMethods& methods,
                          const PropertySetter& setOtherProperty) {
  TComponent* component = CreateFrameworkComponent(stored.className, form);
  if (component == nullptr && createComponent) component = createComponent(stored.className, form);
  if (component == nullptr) throw Exception("Class " + stored.className + " not found");
  component->SetName(stored.name);
  // The parent is set before any stored property, so setters run on a control that already lies on
  // the form. Components that are not controls get no parent.
  if (auto* control = dynamic_cast<TControl*>(component)) control->SetParent(&form);
  for (const StoredProperty& property : stored.properties) {
    bool known = false;
    // TImage is itself a TControl, so it must be tested before the general control case; otherwise
    // its Align, Transparent and mouse events would go unrecognised.
    if (auto* image = dynamic_cast<TImage*>(component))
      known = SetImageProperty(*image, property, methods);
    else if (auto* timer = dynamic_cast<TTimer*>(component))
      known = SetTimerProperty(*timer, property, methods);
    else if (auto* control = dynamic_cast<TControl*>(component))
      known = SetControlProperty(*control, property);
    if (!known && !(setOtherProperty && setOtherProperty(*component, property)))
      throw Exception("Unknown property " + property.name + " of " + stored.name);
  }
  return *component;
}

}  // namespace quenbrel
