/*
 * Makes a write past the file-size limit fail as an error, and ranks a failed save above a lost
 * display.
 */
#include "app/process_exit.h"

#include <csignal>

namespace quenbrel {

void PrepareProcessForSaves() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int ExitStatusFor(bool exitWorkFailed, EndReason request) {
  if (exitWorkFailed) return kExitSaveFailed;
  if (request == EndReason::kDisplayLost) return kExitDisplayLost;
  return kExitOrderly;
}

}  // namespace quenbrel
