// Screen: the primary screen's size, as the window system reports it now.
#pragma once

#include "platform/geometry.h"

namespace quenbrel {

// 0 by 0 where no window system is running.
Size ScreenSize();

}  // namespace quenbrel
