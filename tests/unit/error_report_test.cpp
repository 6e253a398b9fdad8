/*
 * Checks that a message gains a full stop only when its last character sorts after '.' as an
 * unsigned byte: "folder/" ends in 0x2F and gets one, "a-" ends in 0x2D and does not.
 */
#include "framework/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/exception.h"

namespace quenbrel {
namespace {

TEST(ErrorReportText, AddsAFullStopAfterCharactersSortingAfterIt) {
  struct Case {
    std::string message, shown;
  };
  const std::vector<Case> cases = {
      {"Bitmap image is not valid", "Bitmap image is not valid."},
      {"Unable to write to /opt/q/quenbrel.ini", "Unable to write to /opt/q/quenbrel.ini."},
      {"Error 42", "Error 42."},
      {"folder/", "folder/."},  // '/' sorts after '.'
      {"done.", "done."},
      {"stop!", "stop!"},  // '!', ')', '-' and blanks sort before '.'
      {"(see log)", "(see log)"},
      {"a-", "a-"},
      {"trailing ", "trailing "},
      {"caf\xC3\xA9", "caf\xC3\xA9."},  // bytes above 127 sort after '.', whatever char's sign
      {"", ""},                         // nothing to end
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorReportText(c.message), c.shown) << c.message;
  // Passing an exception must give the same text as passing its message.
  EXPECT_EQ(ErrorReportText(EInvalidGraphic("Bitmap image is not valid")),
            "Bitmap image is not valid.");
}

}  // namespace
}  // namespace quenbrel
