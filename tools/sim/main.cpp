// quenbrel-sim SCRIPT: runs the plug-in on a simulated desktop, with a simulated mixer, and
// performs the script's steps; prints what a user would observe after each step.
#include <iostream>

#include "framework/binary_output.h"
#include "tools/sim/sim_session.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quenbrel-sim SCRIPT\n";
    return 2;
  }
  quenbrel::UseBinaryStandardOutput();  // the observations are data for scripts and tests
  return quenbrel::sim::RunScriptFile(argv[1], std::cout, std::cerr);
}
