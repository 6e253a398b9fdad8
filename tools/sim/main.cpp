// quenbrel-sim [--keep] SCRIPT: runs the plug-in on a simulated desktop, with a simulated mixer,
// and performs the script's steps; prints what a user would observe after each step.
#include <iostream>
#include <string_view>

#include "framework/binary_output.h"
#include "tools/sim/sim_session.h"

int main(int argc, char** argv) {
  quenbrel::sim::RunOptions options;
  int next = 1;
  if (argc == 3 && std::string_view(argv[1]) == "--keep") {
    options.keepFolder = true;
    next = 2;
  }
  if (argc - next != 1) {
    std::cerr << "usage: quenbrel-sim [--keep] SCRIPT\n"
                 "  --keep  keep the temporary folder the plug-in ran in (its path is printed)\n";
    return 2;
  }
  quenbrel::UseBinaryStandardOutput();  // the observations are data for scripts and tests
  return quenbrel::sim::RunScriptFile(argv[next], std::cout, std::cerr, options);
}
