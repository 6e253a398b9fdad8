// The line numbering of one open mixer, taken from the server model when the mixer is opened
// and kept for as long as it is open, so that destination and source numbers, line
// identifiers and control identifiers stay put while streams and devices come and go.
//
// Each line stands for one server object, except destination 0 when it was opened on the
// default sink: that line stands for whichever sink is the default sink now, so a volume
// control keeps following the user's choice of output. Its source connections stay those of
// the sink that was default at opening. After a reconnect the server numbers its objects anew:
// Reattach finds each device again by its name; streams do not outlive their server.
//
// Destinations, in order: the default sink (speakers), the other sinks by server index, then
// the sources that are not a sink's monitor (wave in) by server index. Each sink's source
// connections are the streams playing into it, by server index. Lines are numbered in that
// order from 0 (the line identifier); line L has the volume control 2L + 1 and the mute
// control 2L + 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/multimedia.h"
#include "platform/pulse/server_model.h"

namespace quenbrel::platform::pulse {

struct LayoutLine {
  DWORD destination = 0;
  std::optional<DWORD> source;  // the connection's number; none for a destination line
  ObjectKind kind = ObjectKind::kSink;
  std::uint32_t index = 0;      // the server's index of the sink, stream or source
  bool attached = true;         // false once a reconnected server had no such object
  bool followsDefault = false;  // stands for the default sink of the moment, not for `index`
  std::string name;             // the server's name of the device, found again by it
  DWORD componentType = 0;
  std::string label;  // as it was when the mixer was opened
  DWORD channels = 0;
  DWORD connections = 0;  // destination lines: their number of source connections
  bool hasVolume = true;
};

enum class ControlKind { kVolume, kMute };

struct ControlRef {
  std::size_t line;
  ControlKind kind;
};

// So many lines at most (further streams are left out), which keeps every control
// identifier far below the 16-bit sentinel that callers use for "no control".
inline constexpr std::size_t kMaxLayoutLines = 4096;

class MixerLayout {
 public:
  static MixerLayout FromModel(const ServerModel& model);
  // The layout of a mixer opened while no server is connected: one destination, the default
  // sink of whichever server comes (two channels, no connections).
  static MixerLayout ForAbsentServer();
  // The number of destinations that a mixer opened now would have.
  static DWORD DestinationCount(const ServerModel& model);

  DWORD Destinations() const { return static_cast<DWORD>(destinationLines_.size()); }
  const std::vector<LayoutLine>& Lines() const { return lines_; }

  // Line positions (= line identifiers); nullopt where there is no such line.
  std::optional<std::size_t> Destination(DWORD destination) const;
  std::optional<std::size_t> Source(DWORD destination, DWORD source) const;
  std::optional<std::size_t> LineById(DWORD lineId) const;

  // The object that a line (a position) stands for in `model` now; nullptr where it has gone.
  const ServerObject* Object(std::size_t line, const ServerModel& model) const;
  // Binds the lines to a reconnected server's objects: each device line to the device of the
  // same kind and name where there is one, streams to none.
  void Reattach(const ServerModel& model);

  static DWORD ControlId(std::size_t line, ControlKind kind) {
    return static_cast<DWORD>(2 * line + (kind == ControlKind::kVolume ? 1 : 2));
  }
  // The control an identifier names; nullopt for one that this layout never gave out.
  std::optional<ControlRef> Control(DWORD controlId) const;

 private:
  std::vector<LayoutLine> lines_;
  std::vector<std::size_t> destinationLines_;
};

}  // namespace quenbrel::platform::pulse
