// The end of the session as the win32 backend hands it to the program. The system asks each
// top-level window whether the session may end (WM_QUERYENDSESSION) and then tells each whether
// it ends (WM_ENDSESSION). From the query on, the program was asked to end and nobody may be
// there to answer a box (a box would hold up the logoff); the answer goes to the program's forms
// once, however many of our windows hear it: TRUE, and the process may be ended as soon as the
// window that heard it returns, so the forms do their exit work then; FALSE, the session goes on
// after all and the request is withdrawn. A docked form is no top-level window and hears
// nothing itself, so the forms are told here.
#pragma once

#include <string_view>

#include "platform/windowing.h"

namespace quenbrel::platform {

class Win32SessionEnd {
 public:
  void Queried() { queried_ = true; }
  // An answer heard by one of our windows; true when the forms are to be told it (the first
  // time the session ends, or the first cancel after a query).
  bool Answered(bool ending);
  bool Requested() const { return queried_ || ended_; }

 private:
  bool queried_ = false;
  bool ended_ = false;
};

}  // namespace quenbrel::platform
