// The process's side of ending: what the exit save needs from the process, and the exit status
// that tells how the plug-in ended.
#pragma once

#include "framework/window_system.h"

namespace quenbrel {

inline constexpr int kExitOrderly = 0;
inline constexpr int kExitSaveFailed = 1;
inline constexpr int kExitDisplayLost = 3;

// Called once at start, before any save: a file-size limit (RLIMIT_FSIZE) then makes a write fail
// with an error instead of killing the process part way through it (SIGXFSZ is ignored).
void PrepareProcessForSaves();

// The status for an end: kExitSaveFailed when the exit work reported an error (the save failed),
// else kExitDisplayLost when the display connection ended, else kExitOrderly (a close request,
// a termination signal with the save done, the host's window gone).
int ExitStatusFor(bool exitWorkFailed, EndReason request);

}  // namespace quenbrel
