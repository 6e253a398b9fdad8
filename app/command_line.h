// The program's command line. The slider runs without arguments, or with --free to stand free
// from the start; --help (-h) and --version answer without a display, and anything else is a
// usage error.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "app/program.h"

namespace quenbrel {

// The exit status when the command line is answered here (0 after --help or --version, 2 with
// the usage on err for anything else); nothing when the slider is to run, with what options
// then holds. args are the arguments after the program's name.
std::optional<int> AnswerCommandLine(std::span<const std::string_view> args, std::ostream& out,
                                     std::ostream& err, PluginOptions& options);

// The same for main()'s own arguments, answered on stdout and stderr.
std::optional<int> AnswerCommandLine(int argc, char** argv, PluginOptions& options);

std::string_view ProgramVersion();

}  // namespace quenbrel
