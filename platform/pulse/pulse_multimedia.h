// The multimedia backend over a PulseAudio server (PipeWire's PulseAudio service answers the
// same protocol). It connects at the first call that needs the server, waiting at most
// `connectTimeout` for it. Whenever the server is missing or gone it connects again in the
// background (an attempt a second at most), open mixers carry on once it is back, and calls in
// the meantime fail at once. The one mixer device is there whether or not a server is: opened
// without one, its destination 0 stands for the default sink of whichever server comes.
//
// The connection's attempts are told to `onConnectionEvent` where one is set (on the client
// library's thread, or the one that runs the shared wait; it must not block or call back into
// the backend).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/multimedia_backend.h"
#include "platform/shared_wait.h"

namespace quenbrel::platform {

enum class PulseConnectionEvent { kAttemptStarted, kAttemptFailed, kConnected, kLost };

struct PulseOptions {
  // The server to use ("unix:/path/to/socket", "tcp:host:port"...); empty for the client
  // library's usual lookup (PULSE_SERVER, client.conf, the user's runtime directory).
  std::string server;
  std::string clientName = "quenbrel";
  std::chrono::milliseconds connectTimeout{2000};
  // At least this between the starts of two connection attempts.
  std::chrono::milliseconds retryInterval{1000};
  std::function<void(PulseConnectionEvent)> onConnectionEvent = nullptr;
};

std::unique_ptr<Multimedia> CreatePulseMultimedia(PulseOptions options = {});

// The backend whose mixer has no thread of its own: its connection runs in `wait`, which the
// window system's thread is to wait in (Windowing::ShareWait) for as long as the backend lives.
// The wave devices keep their own connection and thread: they stream.
struct HostedPulse {
  std::unique_ptr<Multimedia> multimedia;
  SharedWait* wait = nullptr;
};
HostedPulse CreateHostedPulseMultimedia(PulseOptions options = {});

}  // namespace quenbrel::platform
