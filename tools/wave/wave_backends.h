// The window system and the multimedia backend that quenbrel-wave runs on: on Linux a
// display-less window system and the sound server, on Windows the system's own windows (winmm
// posts the devices' notifications to a real window) and winmm. One file per platform.
#pragma once

#include <memory>

#include "platform/multimedia_backend.h"
#include "platform/windowing.h"

namespace quenbrel::tools {

struct WaveBackends {
  std::unique_ptr<platform::Windowing> windowing;
  std::unique_ptr<platform::Multimedia> multimedia;
};

WaveBackends CreateWaveBackends();

}  // namespace quenbrel::tools
