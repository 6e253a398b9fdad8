// The audio component's event types. Each is an optional callback bound to its receiving object;
// an event counts as assigned when a callback is set.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/component.h"

namespace quenbrel {

// A recorded block is ready: LP holds BufferSize bytes (the left channel only when split), RP the
// right channel of a split block or nullptr.
using TNotifyAudioRecordEvent =
    std::function<void(TPersistent* Sender, void* LP, void* RP, std::uint16_t BufferSize)>;
using TNotifyBufferPlayedEvent = std::function<void(TPersistent* Sender)>;
using TNotifyPlayedEvent = std::function<void(TPersistent* Sender)>;
// A mixer control changed; Sender is the mixer side.
using TNotifyMixerChange =
    std::function<void(TPersistent* Sender, std::uint16_t Destination, std::uint16_t Source)>;

}  // namespace quenbrel
