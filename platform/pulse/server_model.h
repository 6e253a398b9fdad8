// What the backend knows of the sound server: its name, its default sink, and its sinks, the
// streams playing into them (sink inputs) and its sources, each with its channel layout, volume
// and mute state. The connection keeps it up to date from the server's change events; the
// mixer reads it instead of asking the server.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/pulse/volume_mapping.h"

namespace quenbrel::platform::pulse {

enum class ObjectKind { kSink, kSinkInput, kSource };

struct ServerObject {
  ObjectKind kind = ObjectKind::kSink;
  std::uint32_t index = 0;  // the server's index, unique per kind while it lives
  std::string name;         // the server's name (sinks and sources) or stream name
  std::string label;        // what a user reads: description or application name
  // One per channel, in the mixer's channel order (the front pair first, as a multi-channel
  // wave format has them); serverChannels[k] is the server's number of mixer channel k.
  std::vector<ChannelSide> sides;
  std::vector<std::uint32_t> volumes;  // the server's volume per channel
  std::vector<std::size_t> serverChannels;
  bool muted = false;
  bool hasVolume = true;  // streams without a volume (e.g. passthrough) have none
  bool volumeWritable = true;
  std::uint32_t sink = 0;  // sink inputs: the sink they play into
  bool monitor = false;    // sources: a sink's monitor
};

struct ServerModel {
  std::string serverName;
  std::string serverVersion;
  std::string defaultSinkName;
  std::map<std::uint32_t, ServerObject> sinks;
  std::map<std::uint32_t, ServerObject> sinkInputs;
  std::map<std::uint32_t, ServerObject> sources;

  std::map<std::uint32_t, ServerObject>& Objects(ObjectKind kind) {
    switch (kind) {
      case ObjectKind::kSink:
        return sinks;
      case ObjectKind::kSinkInput:
        return sinkInputs;
      case ObjectKind::kSource:
        break;
    }
    return sources;
  }
  const std::map<std::uint32_t, ServerObject>& Objects(ObjectKind kind) const {
    return const_cast<ServerModel*>(this)->Objects(kind);
  }
  const ServerObject* Find(ObjectKind kind, std::uint32_t index) const {
    const auto& objects = Objects(kind);
    auto it = objects.find(index);
    return it == objects.end() ? nullptr : &it->second;
  }
  const ServerObject* FindByName(ObjectKind kind, const std::string& name) const {
    for (const auto& [index, object] : Objects(kind)) {
      if (object.name == name) return &object;
    }
    return nullptr;
  }
  // The sink the server plays to by default; nullptr while it names none that is known.
  const ServerObject* DefaultSink() const {
    return defaultSinkName.empty() ? nullptr : FindByName(ObjectKind::kSink, defaultSinkName);
  }
};

}  // namespace quenbrel::platform::pulse
