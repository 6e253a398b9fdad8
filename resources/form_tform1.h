// The form resource "TFORM1": the designed properties of the plug-in window and its components,
// the text of resources/tform1.txt (its source is made from that file at build time). img2
// starts outside the designed client area, so it is not seen until the first layout.
#pragma once

#include <string_view>

namespace quenbrel {

std::string_view FormResourceTForm1();

}  // namespace quenbrel
