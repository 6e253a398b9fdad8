/*
 * Runs the argument parser over a table of argument lists and checks the returned status, the
 * standFree option and the text on both streams. No status comes back when there is nothing to
 * answer, 0 goes with an answer on stdout and 2 with a usage error on stderr.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quenbrel {
namespace {

TEST(AnswerCommandLine, HelpVersionFreeAndUsageErrors) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<int> status;
    bool standFree;
    std::string outStart;  // what stdout begins with
    std::string errStart;  // what stderr begins with
  };
  // Built from ProgramVersion() so that a new version number needs no change here.
  const std::string version = "quenbrel " + std::string(ProgramVersion()) + "\n";
  // Two arguments are refused even where each would be accepted alone, and the message then names
  // the first, as "--help" before "--version" shows.
  const std::vector<Case> cases = {
      {{}, std::nullopt, false, "", ""},
      {{"--free"}, std::nullopt, true, "", ""},
      {{"--help"}, 0, false, "usage: quenbrel [--free | --help | --version]\n", ""},
      {{"-h"}, 0, false, "usage: quenbrel [--free | --help | --version]\n", ""},
      {{"--version"}, 0, false, version, ""},
      {{"--help", "--version"}, 2, false, "", "quenbrel: unexpected argument \"--help\"\nusage:"},
      {{"--free", "--free"}, 2, false, "", "quenbrel: unexpected argument \"--free\"\nusage:"},
      {{"-free"}, 2, false, "", "quenbrel: unexpected argument \"-free\"\nusage:"},
      {{""}, 2, false, "", "quenbrel: unexpected argument \"\"\n"},
      {{"--versions"}, 2, false, "", "quenbrel: unexpected argument \"--versions\""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::ostringstream out, err;
    // Fresh for each case, so a standFree set by "--free" cannot carry over into the next.
    PluginOptions options;
    EXPECT_EQ(AnswerCommandLine(cases[i].args, out, err, options), cases[i].status) << "case " << i;
    EXPECT_EQ(options.standFree, cases[i].standFree) << "case " << i;
    // Only the beginning is compared, since the usage text may run on past it.
    EXPECT_TRUE(out.str().starts_with(cases[i].outStart)) << "case " << i << ": " << out.str();
    EXPECT_TRUE(err.str().starts_with(cases[i].errStart)) << "case " << i << ": " << err.str();
    // Each answer goes to one stream only.
    if (!cases[i].outStart.empty()) {
      EXPECT_EQ(err.str(), "") << "case " << i;
    }
    if (!cases[i].errStart.empty()) {
      EXPECT_EQ(out.str(), "") << "case " << i;
    }
  }
}

TEST(ProgramVersion, IsTheProjectsVersion) { EXPECT_NE(ProgramVersion(), "unknown"); }

}  // namespace
}  // namespace quenbrel
