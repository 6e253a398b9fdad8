/*
 * Decides from the arguments whether the program goes on or ends with an exit status. The overload
 * for main's arguments drops the program's name, passes the rest with the standard streams to the
 * span overload, and returns its result. Each accepted form is exactly one argument, so two valid
 * options together are a usage error.
 */
#include "app/command_line.h"

#include <iostream>
#include <string>
#include <vector>

#ifndef QUENBREL_VERSION
// A build that defines this itself must give a quoted string, since ProgramVersion returns it as a
// string_view.
#define QUENBREL_VERSION "unknown"
#endif

namespace quenbrel {
namespace {

constexpr std::string_view kUsage = "usage: quenbrel [--free | --help | --version]\n";

constexpr std::string_view kHelp =
    "quenbrel: a skinned volume slider for the desktop.\n"
    "\n"
    "The knob follows the sound server's master volume; a press on the track, a drag of the\n"
    "knob or the mouse wheel over it sets the volume. When the desktop shell's window is there\n"
    "the slider docks into it; otherwise it says so and stands on its own.\n"
    "\n"
    "Settings (quenbrel.ini) and skins (quenbrel_back.bmp, quenbrel_slider.bmp) are read from\n"
    "the program's own folder when you may write there, otherwise from\n"
    "${XDG_CONFIG_HOME:-~/.config}/quenbrel/. The window's place is saved there at exit.\n"
    "\n"
    "  --free         stand free from the start: do not look for the desktop shell's window,\n"
    "                 and show no box about it (for desktops without that shell)\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "See quenbrel(1).\n";

}  // namespace

std::string_view ProgramVersion() { return QUENBREL_VERSION; }

std::optional<int> AnswerCommandLine(std::span<const std::string_view> args, std::ostream& out,
                                     std::ostream& err, PluginOptions& options) {
  if (args.empty()) return std::nullopt;
  if (args.size() == 1 && args[0] == "--free") {
    options.standFree = true;
    return std::nullopt;
  }
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage << '\n' << kHelp;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "quenbrel " << ProgramVersion() << '\n';
    return 0;
  }
  // The empty case has returned above, so args[0] exists here.
  err << "quenbrel: unexpected argument \"" << args[0] << "\"\n" << kUsage;
  return 2;
}

std::optional<int> AnswerCommandLine(int argc, char** argv, PluginOptions& options) {
  // The views point into argv's own strings, and the vector holding them outlives the call below.
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::optional<int> status = AnswerCommandLine(args, std::cout, std::cerr, options);
  // Help and version text may still sit in the stream's buffer; it is pushed out before the caller
  // acts on the status.
  std::cout.flush();
  return status;
}

}  // namespace quenbrel
