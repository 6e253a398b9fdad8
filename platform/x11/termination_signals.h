// SIGTERM, SIGINT and SIGHUP (the terminal that started the program closed, a session that
// ends) as a request to end that the GUI thread picks up. The handler, which may run
// on any thread, only raises a flag and writes to the wake-up descriptor, the two things a signal
// handler can do safely; the message loop then turns the request into close messages.
//
// Signal dispositions belong to the whole process, so one instance is in charge at a time: the
// latest one made. Its end puts the previous handlers (and the previous instance's descriptor)
// back, which suits instances that end in the reverse order of their making.
#pragma once

#include <csignal>

namespace quenbrel::platform {

class TerminationSignals {
 public:
  // wakeFd: an eventfd that the handler adds 1 to.
  explicit TerminationSignals(int wakeFd);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether a signal came since the last call.
  bool TakeRequest();

 private:
  int previousWakeFd_;
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
  struct sigaction previousHup_ {};
};

}  // namespace quenbrel::platform
