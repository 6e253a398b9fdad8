/*
 * Turns the text of a simulation script into a Script in one pass over its lines. Each line is
 * split into a verb and its arguments: set-up verbs write straight into the Script, the others
 * fill a Step that is appended in the order written. Once there is a step, set-up verbs other than
 * ini are refused. The small parsers only return false and leave the wording to ParseScript, which
 * reports through Fail, so the first bad line ends the parse and the caller gets no partial
 * Script.
 */
#include "tools/sim/sim_script.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace quenbrel::sim {
namespace {

// Throws and so does not return, which lets the code after a failed test rely on the values having
// been read.
[[noreturn]] void Fail(std::size_t line, const std::string& what) {
  throw std::runtime_error("script line " + std::to_string(line) + ": " + what);
}

// The type of value sets the range: an unsigned one refuses "-5" and anything too large for it, a
// signed one takes "-5". The whole text must be used up, but "12a" has already stored 12 in value
// when false is returned.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// When only the second number is bad, a has been overwritten by then, so a caller must not use
// either after false.
bool ParsePair(std::string_view text, char separator, std::int32_t& a, std::int32_t& b) {
  std::size_t at = text.find(separator);
  return at != std::string_view::npos && ParseNumber(text.substr(0, at), a) &&
         ParseNumber(text.substr(at + 1), b);
}

bool ParseOnOff(std::string_view text, bool& value) {
  if (text == "on")
    value = true;
  else if (text == "off")
    value = false;
  else
    return false;
  return true;
}

bool ParseButton(std::string_view text, PointerButton& button) {
  if (text == "left")
    button = PointerButton::kLeft;
  else if (text == "right")
    button = PointerButton::kRight;
  else if (text == "middle")
    button = PointerButton::kMiddle;
  else
    return false;
  return true;
}

}  // namespace

Script ParseScript(std::string_view text, const std::string& baseFolder) {
  Script script;
  std::istringstream lines{std::string(text)};
  std::string raw;
  std::size_t number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    // std::getline leaves the carriage return of a CRLF line in place. The ini, host-title and
    // step texts are cut from the line itself and would carry it along.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string_view line = raw;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // A # marks a comment only at the start of a line; further on it is part of an argument.
    // Skipped lines have been counted, so error messages keep the line numbers of the file.
    if (line.empty() || line.front() == '#') continue;

    std::istringstream words{std::string(line)};
    std::string verb;
    words >> verb;
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    auto need = [&](std::size_t count) {
      if (args.size() != count)
        Fail(number, "'" + verb + "' takes " + std::to_string(count) + " argument(s)");
    };

    // Set-up lines.
    if (verb == "ini") {
      // Taken from the line rather than from args, so that blanks inside the setting survive. One
      // space after the verb is dropped and further ones are kept; a bare "ini" adds an empty
      // line. This runs before the order check below, so ini lines may also follow steps.
      std::size_t at = line.find("ini");
      std::string_view rest = line.substr(at + 3);
      if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      script.iniLines.emplace_back(rest);
      continue;
    }
    if (!script.steps.empty() && (verb == "screen" || verb == "host" || verb == "host-title" ||
                                  verb == "host-refuses-children" || verb == "mixer" ||
                                  verb == "skin" || verb == "unwritable-folder" || verb == "free"))
      Fail(number, "'" + verb + "' belongs before the first step");
    if (verb == "screen") {
      need(1);
      if (!ParsePair(args[0], 'x', script.screen.width, script.screen.height))
        Fail(number, "expected WxH");
    } else if (verb == "host") {
      need(2);
      // Filled apart from the script, so script.host stays unset unless both pairs could be read.
      Rect host;
      if (!ParsePair(args[0], ',', host.left, host.top) ||
          !ParsePair(args[1], 'x', host.width, host.height))
        Fail(number, "expected host X,Y WxH");
      script.host = host;
    } else if (verb == "host-refuses-children") {
      need(0);
      script.hostRefusesChildren = true;
    } else if (verb == "free") {
      need(0);
      script.standFree = true;
    } else if (verb == "host-title") {
      std::size_t at = line.find("host-title");
      // Skips the 10 characters of the verb and one separator, keeping the blanks inside the
      // title: "host-title My  Host" gives "My  Host".
      script.hostTitle = std::string(line.substr(at + 11));
    } else if (verb == "mixer") {
      if (args.size() == 1 && args[0] == "none") {
        script.mixer = false;
        continue;
      }
      if (args.size() < 2 || !ParseNumber(args[0], script.mixerLeft) ||
          !ParseNumber(args[1], script.mixerRight))
        Fail(number, "expected mixer LEFT RIGHT [mute on|off] [channels N] or mixer none");
      // Options come as name and value pairs, in either order. A pair that is understood goes on
      // to the next one; an unknown name and a bad value, such as "channels 0", both end at the
      // Fail below.
      for (std::size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) Fail(number, "option without value");
        if (args[i] == "mute" && ParseOnOff(args[i + 1], script.mixerMute)) continue;
        if (args[i] == "channels" && ParseNumber(args[i + 1], script.mixerChannels) &&
            script.mixerChannels >= 1 && script.mixerChannels <= kMaxMixerChannels)
          continue;
        Fail(number, "unknown mixer option " + args[i]);
      }
    } else if (verb == "skin") {
      need(2);
      if (args[0] != "back" && args[0] != "slider") Fail(number, "skin back|slider FILE");
      std::string path = args[1];
      // Joined as it stands, with no separator added, so baseFolder has to end in one. A path that
      // starts with a slash is left alone.
      if (!path.empty() && path.front() != '/') path = baseFolder + path;
      script.skins.push_back({args[0], path});
    } else if (verb == "unwritable-folder") {
      need(0);
      script.unwritableFolder = true;
    } else {
      // Steps.
      Step step;
      step.text = std::string(line);
      if (verb == "wait") {
        need(1);
        step.kind = StepKind::kWait;
        if (!ParseNumber(args[0], step.milliseconds)) Fail(number, "expected wait MILLISECONDS");
      } else if (verb == "press" || verb == "release") {
        need(2);
        step.kind = verb == "press" ? StepKind::kPress : StepKind::kRelease;
        if (!ParseButton(args[0], step.button) || !ParsePair(args[1], ',', step.at.x, step.at.y))
          Fail(number, "expected " + verb + " left|right|middle X,Y");
      } else if (verb == "move" || verb == "click") {
        need(1);
        step.kind = verb == "move" ? StepKind::kMove : StepKind::kClick;
        if (!ParsePair(args[0], ',', step.at.x, step.at.y))
          Fail(number, "expected " + verb + " X,Y");
      } else if (verb == "wheel") {
        if (args.size() != 2 && args.size() != 3)
          Fail(number, "expected wheel up|down|left|right X,Y [NOTCHES]");
        step.kind = StepKind::kWheel;
        const std::string& way = args[0];
        if (way != "up" && way != "down" && way != "left" && way != "right")
          Fail(number, "expected wheel up|down|left|right X,Y [NOTCHES]");
        step.horizontalWheel = way == "left" || way == "right";
        // The direction is split over two fields: "wheel left 10,20 3" sets horizontalWheel, a
        // delta of -120 and 3 notches. Without a third argument notches keeps its default of 1.
        step.wheelDelta = way == "up" || way == "right" ? 120 : -120;
        if (!ParsePair(args[1], ',', step.at.x, step.at.y) ||
            (args.size() == 3 &&
             (!ParseNumber(args[2], step.notches) || step.notches == 0 || step.notches > 1000)))
          Fail(number, "expected wheel up|down|left|right X,Y [NOTCHES]");
      } else if (verb == "volume") {
        step.kind = StepKind::kVolume;
        // Worked out before the count is checked, because a third argument is allowed only if it
        // is this word: "volume 100 200 loud" fails.
        step.quietly = args.size() == 3 && args[2] == "quietly";
        if ((args.size() != 2 && !step.quietly) || !ParseNumber(args[0], step.left) ||
            !ParseNumber(args[1], step.right))
          Fail(number, "expected volume LEFT RIGHT [quietly]");
      } else if (verb == "mute") {
        need(1);
        step.kind = StepKind::kMute;
        if (!ParseOnOff(args[0], step.mute)) Fail(number, "expected mute on|off");
      } else if (verb == "answer") {
        need(0);
        step.kind = StepKind::kAnswer;
      } else if (verb == "close") {
        need(0);
        step.kind = StepKind::kClose;
      } else if (verb == "query-end-session") {
        need(0);
        step.kind = StepKind::kQueryEndSession;
      } else if (verb == "end-session") {
        step.kind = StepKind::kEndSession;
        step.cancelled = args.size() == 1 && args[0] == "cancelled";
        if (args.size() > 1 || (args.size() == 1 && !step.cancelled))
          Fail(number, "expected end-session [cancelled]");
      } else if (verb == "signal") {
        need(1);
        step.kind = StepKind::kSignal;
        // Which of the two signals was asked for is kept only in step.text; no other field of the
        // step records it.
        if (args[0] != "TERM" && args[0] != "INT") Fail(number, "expected signal TERM|INT");
      } else if (verb == "display-lost") {
        need(0);
        step.kind = StepKind::kDisplayLost;
      } else if (verb == "server-lost") {
        need(0);
        step.kind = StepKind::kServerLost;
      } else if (verb == "capture-lost") {
        need(0);
        step.kind = StepKind::kCaptureLost;
      } else if (verb == "wm-move") {
        need(1);
        step.kind = StepKind::kWindowManagerMove;
        if (!ParsePair(args[0], ',', step.at.x, step.at.y)) Fail(number, "expected wm-move X,Y");
      } else {
        // A misspelled set-up verb ends here too, since whatever is not matched above is tried as
        // a step.
        Fail(number, "unknown command '" + verb + "'");
      }
      script.steps.push_back(step);
    }
  }
  return script;
}

}  // namespace quenbrel::sim
