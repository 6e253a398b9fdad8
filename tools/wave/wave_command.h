// quenbrel-wave's command line: what to do, and with which settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/wave_format.h"

namespace quenbrel::tools {

struct WaveCommand {
  enum class Action { kPlay, kRecord, kDevices, kHelp } action = Action::kDevices;
  std::string file;
  std::uint16_t loops = 0;
  std::int32_t device = -1;  // -1: the system's default device
  double seconds = 0;
  TChannels channels = TChannels::Mono;
  TBPS bits = TBPS::_16;
  std::uint16_t rate = 44100;
  std::optional<std::uint16_t> trigger;  // wait for a sample at this level before recording
  bool force = false;                    // record: replace a regular file of that name
};

// The command, or nullopt with the reason in *error. Options may come before or after the file;
// --help or -h anywhere asks for the usage.
std::optional<WaveCommand> ParseWaveCommand(const std::vector<std::string>& arguments,
                                            std::string* error);

extern const char* const kWaveUsage;

}  // namespace quenbrel::tools
