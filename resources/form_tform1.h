// The form resource "TFORM1": the designed properties of the plug-in window and its components.
#pragma once

#include <string_view>

namespace quenbrel {

std::string_view FormResourceTForm1();

}  // namespace quenbrel
