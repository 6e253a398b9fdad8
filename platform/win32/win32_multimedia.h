// The multimedia seam on Windows: the mixer and wave calls forwarded to winmm. Nothing above
// platform/ includes this header: the Windows entry makes the backend and installs it.
#pragma once

#include <memory>

namespace quenbrel::platform {

class Multimedia;

std::unique_ptr<Multimedia> CreateWin32Multimedia();

}  // namespace quenbrel::platform
