#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quenbrel {
namespace {

TEST(AnswerCommandLine, HelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<int> status;
    std::string outStart;  // what stdout begins with
    std::string errStart;  // what stderr begins with
  };
  const std::string version = "quenbrel " + std::string(ProgramVersion()) + "\n";
  const std::vector<Case> cases = {
      {{}, std::nullopt, "", ""},
      {{"--help"}, 0, "usage: quenbrel [--help | --version]\n", ""},
      {{"--version"}, 0, version, ""},
      {{"-h"}, 0, "usage: quenbrel [--help | --version]\n", ""},
      {{"-help"}, 2, "", "quenbrel: unexpected argument \"-help\"\nusage: quenbrel"},
      {{"--help", "--version"}, 2, "", "quenbrel: unexpected argument \"--help\"\nusage:"},
      {{""}, 2, "", "quenbrel: unexpected argument \"\"\n"},
      {{"--versions"}, 2, "", "quenbrel: unexpected argument \"--versions\""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::ostringstream out, err;
    EXPECT_EQ(AnswerCommandLine(cases[i].args, out, err), cases[i].status) << "case " << i;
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
