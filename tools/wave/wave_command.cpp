/*
 * Turns the argument list into a WaveCommand. A first scan looks for the help flags; then the
 * first argument picks the action, which decides the options allowed and whether a file is taken,
 * and the rest are read left to right. ParseWhole and ParseFormat only report success or failure,
 * so ParseWaveCommand words each message, and it stops at the first error.
 */
#include "tools/wave/wave_command.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quenbrel::tools {
namespace {

// A whole decimal number within [low, high].
bool ParseWhole(const std::string& text, long low, long high, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a stale value would reject a good
  // number.
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use: "12x" leaves end at the x and fails. On
  // failure value keeps its old content.
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// "mono|stereo,8|16,RATE"
bool ParseFormat(const std::string& text, WaveCommand& command) {
  const auto first = text.find(',');
  // A missing first comma makes second npos too, so one test covers both. In "stereo,16,44100" the
  // commas are at 6 and 9, so bits is the two characters from 7.
  const auto second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) return false;
  const std::string channels = text.substr(0, first);
  const std::string bits = text.substr(first + 1, second - first - 1);
  long rate = 0;
  // A third comma would land in this last piece and fail it as a number.
  if (!ParseWhole(text.substr(second + 1), 1, 65535, rate)) return false;
  if (channels == "mono") {
    // Set before the bits are checked, so a failed parse can leave command half changed; the
    // caller then discards it.
    command.channels = TChannels::Mono;
  } else if (channels == "stereo") {
    command.channels = TChannels::Stereo;
  } else {
    return false;
  }
  if (bits == "8") {
    command.bits = TBPS::_8;
  } else if (bits == "16") {
    command.bits = TBPS::_16;
  } else {
    return false;
  }
  command.rate = static_cast<std::uint16_t>(rate);
  return true;
}

}  // namespace

const char* const kWaveUsage =
    "usage: quenbrel-wave play FILE.wav [--loops N] [--device N]\n"
    "       quenbrel-wave record FILE.wav --seconds S [--format mono|stereo,8|16,RATE]\n"
    "                            [--trigger LEVEL] [--device N] [--force]\n"
    "       quenbrel-wave devices\n"
    "       quenbrel-wave --help\n"
    "Options may come before or after the file. record makes a new file and refuses a name\n"
    "that exists; --force replaces a regular file of that name.\n"
    "Exit status: 0 done, 1 the sound server or a file failed or the run was told to end,\n"
    "2 a wrong command line.\n";

std::optional<WaveCommand> ParseWaveCommand(const std::vector<std::string>& arguments,
                                            std::string* error) {
  WaveCommand command;
  // Runs before any other check, so help wins over an otherwise wrong line, even where the flag
  // stands as an option's value.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      command.action = WaveCommand::Action::kHelp;
      return command;
    }
  }
  if (arguments.empty()) {
    *error = "no command given";
    return std::nullopt;
  }
  const std::string& verb = arguments[0];
  if (verb == "play" || verb == "record") {
    command.action = verb == "play" ? WaveCommand::Action::kPlay : WaveCommand::Action::kRecord;
  } else if (verb == "devices") {
    command.action = WaveCommand::Action::kDevices;
  } else {
    *error = "unknown command " + verb;
    return std::nullopt;
  }
  const bool takesFile = command.action != WaveCommand::Action::kDevices;

  bool haveSeconds = false;
  bool haveFile = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Only a double dash marks an option; "-x" is taken as a file name.
    if (option.rfind("--", 0) != 0) {
      if (!takesFile || haveFile) {
        *error = "unexpected argument " + option + " for " + verb;
        return std::nullopt;
      }
      command.file = option;
      haveFile = true;
      continue;
    }
    const bool play = command.action == WaveCommand::Action::kPlay;
    const bool record = command.action == WaveCommand::Action::kRecord;
    if (option == "--force" && record) {
      command.force = true;
      continue;
    }
    const bool known =
        (option == "--device" && (play || record)) || (option == "--loops" && play) ||
        ((option == "--seconds" || option == "--format" || option == "--trigger") && record);
    if (!known) {
      *error = "unknown option " + option + " for " + verb;
      return std::nullopt;
    }
    if (i + 1 >= arguments.size()) {
      *error = option + " needs a value";
      return std::nullopt;
    }
    // Taken whatever it looks like, so "--trigger -5" works. Advancing i keeps the loop from
    // reading the value again as an argument.
    const std::string& value = arguments[++i];
    long whole = 0;
    if (option == "--device") {
      // The component takes device numbers 0 to 9.
      if (!ParseWhole(value, 0, 9, whole)) {
        *error = "--device takes a number from 0 to 9";
        return std::nullopt;
      }
      command.device = static_cast<std::int32_t>(whole);
    } else if (option == "--loops") {
      if (!ParseWhole(value, 0, 65535, whole)) {
        *error = "--loops takes a number from 0 to 65535";
        return std::nullopt;
      }
      command.loops = static_cast<std::uint16_t>(whole);
    } else if (option == "--trigger") {
      if (!ParseWhole(value, -32768, 65535, whole)) {
        *error = "--trigger takes a level from -32768 to 65535";
        return std::nullopt;
      }
      // Keeps the low 16 bits, so signed and unsigned spellings meet: -1 and 65535 both store
      // 65535, and -32768 stores 32768.
      command.trigger = static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole) & 0xFFFFu);
    } else if (option == "--format") {
      if (!ParseFormat(value, command)) {
        *error = "--format takes mono|stereo,8|16,RATE (RATE from 1 to 65535)";
        return std::nullopt;
      }
    } else if (option == "--seconds") {
      char* end = nullptr;
      double seconds = std::strtod(value.c_str(), &end);
      // An empty value needs its own test, since end would already be at the terminator. strtod
      // also accepts "inf" and "nan", which isfinite turns away.
      if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
          seconds > 86400) {
        *error = "--seconds takes a duration above 0, up to a day";
        return std::nullopt;
      }
      command.seconds = seconds;
      haveSeconds = true;
    }
  }
  if (takesFile && !haveFile) {
    *error = verb + " needs a file";
    return std::nullopt;
  }
  if (command.action == WaveCommand::Action::kRecord && !haveSeconds) {
    *error = "record needs --seconds";
    return std::nullopt;
  }
  return command;
}

}  // namespace quenbrel::tools
