/*
 * Writes a given line to stderr and flushes it.
 */
#include "platform/windowing.h"

#include <cstdio>

namespace quenbrel::platform {

void Windowing::ReportUnattended(std::string_view line) {
  // The precision bounds the read: a string_view may lack a terminator.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

}  // namespace quenbrel::platform
