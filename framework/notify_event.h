// TNotifyEvent: an event that only passes its sender.
#pragma once

#include <functional>

namespace quenbrel {

class TComponent;
using TNotifyEvent = std::function<void(TComponent& Sender)>;

}  // namespace quenbrel
