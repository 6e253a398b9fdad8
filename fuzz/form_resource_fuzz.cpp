// The form-resource reader on any text: it refuses it with an error naming the line, or gives a
// tree that, written out again in the same layout, reads back as the same tree. A tree read is
// then loaded onto a form as the program loads its own (the framework's classes, the events
// named as the plug-in names them), which refuses what it does not know with an error.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/exception.h"
#include "framework/form.h"
#include "framework/form_loader.h"
#include "framework/form_resource.h"
#include "fuzz/fuzz_support.h"

namespace {

using quenbrel::StoredObject;
using quenbrel::StoredProperty;
using quenbrel::fuzz::PropertyBroken;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

void WriteObject(const StoredObject& object, std::string& out) {
  out += "object " + object.name + ": " + object.className + "\n";
  for (const StoredProperty& property : object.properties) {
    out += property.name + "=" + (property.quoted ? Quoted(property.value) : property.value) + "\n";
  }
  for (const StoredObject& child : object.children) WriteObject(child, out);
  out += "end\n";
}

bool SameTree(const StoredObject& a, const StoredObject& b) {
  if (a.name != b.name || a.className != b.className ||
      a.properties.size() != b.properties.size() || a.children.size() != b.children.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.properties.size(); ++i) {
    const StoredProperty& p = a.properties[i];
    const StoredProperty& q = b.properties[i];
    if (p.name != q.name || p.value != q.value || p.quoted != q.quoted) return false;
  }
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!SameTree(a.children[i], b.children[i])) return false;
  }
  return true;
}

quenbrel::FormMethods PluginMethods() {
  quenbrel::FormMethods methods;
  for (const char* name : {"FormCreate", "FormDestroy", "FormShow", "tmr1Timer"}) {
    methods.notify[name] = [](quenbrel::TComponent&) {};
  }
  for (const char* name : {"img1MouseDown", "img2MouseDown", "img2MouseUp"}) {
    methods.mouse[name] = [](quenbrel::TComponent&, quenbrel::TMouseButton, quenbrel::TShiftState,
                             std::int32_t, std::int32_t) {};
  }
  methods.mouseMove["img2MouseMove"] = [](quenbrel::TComponent&, quenbrel::TShiftState,
                                          std::int32_t, std::int32_t) {};
  return methods;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = quenbrel::fuzz::AsText({data, size});
  StoredObject tree;
  try {
    tree = quenbrel::ParseFormResource(text);
  } catch (const quenbrel::Exception& error) {
    if (std::string_view(error.what()).find("line") == std::string_view::npos) {
      PropertyBroken(std::string("an error without its line: ") + error.what());
    }
    return 0;
  }
  std::string written;
  WriteObject(tree, written);
  try {
    if (!SameTree(quenbrel::ParseFormResource(written), tree)) {
      PropertyBroken("the tree written out reads back as another tree");
    }
  } catch (const quenbrel::Exception& error) {
    PropertyBroken(std::string("the tree written out is refused: ") + error.what());
  }

  static const quenbrel::FormMethods methods = PluginMethods();
  quenbrel::TForm form;
  try {
    quenbrel::LoadForm(form, tree, nullptr, methods, nullptr);
  } catch (const quenbrel::Exception&) {
  }
  return 0;
}
