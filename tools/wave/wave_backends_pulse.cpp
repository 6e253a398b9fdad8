/*
 * Pairs a null windowing object with a PulseAudio multimedia object, which is given a client name
 * and two seconds to connect to the server.
 */
#include "platform/null/null_windowing.h"
#include "platform/pulse/pulse_multimedia.h"
#include "tools/wave/wave_backends.h"

namespace quenbrel::tools {

WaveBackends CreateWaveBackends() {
  return {std::make_unique<platform::NullWindowing>(),
          platform::CreatePulseMultimedia({.server = "",
                                           .clientName = "quenbrel-wave",
                                           .connectTimeout = std::chrono::seconds(2)})};
}

}  // namespace quenbrel::tools
