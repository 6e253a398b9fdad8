#include "framework/error_report.h"

namespace quenbrel {

std::string ErrorReportText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

std::string ErrorReportText(const std::exception& error) { return ErrorReportText(error.what()); }

}  // namespace quenbrel
