#include "platform/pulse/pulse_multimedia.h"
#include "tools/wave/headless_windowing.h"
#include "tools/wave/wave_backends.h"

namespace quenbrel::tools {

WaveBackends CreateWaveBackends() {
  return {std::make_unique<HeadlessWindowing>(),
          platform::CreatePulseMultimedia({.server = "",
                                           .clientName = "quenbrel-wave",
                                           .connectTimeout = std::chrono::seconds(2)})};
}

}  // namespace quenbrel::tools
