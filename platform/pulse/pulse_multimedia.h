// The multimedia backend over a PulseAudio server (PipeWire's PulseAudio service answers the
// same protocol). It connects at the first call that needs the server, waiting at most
// `connectTimeout` for it. Whenever the server is missing or gone it connects again in the
// background (an attempt a second at most), open mixers carry on once it is back, and calls in
// the meantime fail at once.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/multimedia_backend.h"

namespace quenbrel::platform {

struct PulseOptions {
  // The server to use ("unix:/path/to/socket", "tcp:host:port"...); empty for the client
  // library's usual lookup (PULSE_SERVER, client.conf, the user's runtime directory).
  std::string server;
  std::string clientName = "quenbrel";
  std::chrono::milliseconds connectTimeout{2000};
};

std::unique_ptr<Multimedia> CreatePulseMultimedia(PulseOptions options = {});

}  // namespace quenbrel::platform
