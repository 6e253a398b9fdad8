// What the pulse backend's end-to-end tests share: the null windowing backend with a record of
// the messages posted to it, shell commands (pactl) with their output, child processes ended by
// their pid, and a private sound server of a test's own for the tests that stop or kill it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/null/null_windowing.h"

namespace quenbrel::test {

// The null window system, keeping every message it hands out, so that a test can wait for one
// that any thread posted and then look at all of them in their order.
class RecordingWindowing : public platform::NullWindowing {
 public:
  // Waits at most `timeout` for a posted message (one already posted counts) that matches.
  bool WaitFor(const std::function<bool(const platform::Message&)>& match,
               std::chrono::milliseconds timeout);
  void Clear();
  std::vector<platform::Message> Messages();

 private:
  // Moves what is queued now into the record.
  void TakeQueued();

  std::vector<platform::Message> messages_;
};

struct CommandResult {
  int status = -1;  // the exit status; -1 when the command could not be run
  std::string output;
};

// Runs a shell command and collects its standard output.
CommandResult RunShell(const std::string& command);

// Checks `done` every 20 ms until it holds or `timeout` has passed; for waiting on other
// processes, which post nothing to wait on.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// A child process that dies with this process and is ended by its pid (SIGKILL, reaped) when
// the object goes.
class ChildProcess {
 public:
  // Starts `program` (a path) with these arguments, standard input from `input` and its
  // output discarded; nullptr when it could not be started.
  static std::unique_ptr<ChildProcess> Start(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             const std::string& input = "/dev/null");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  void Signal(int signal);
  void Kill();  // SIGKILL and reap; nothing once it has ended

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_;
  bool reaped_ = false;
};

// A daemon of the test's own, in a fresh directory, ended with the object.
class PrivateServer {
 public:
  // nullptr, with the reason in *error, when it did not come up within a bounded time.
  static std::unique_ptr<PrivateServer> Start(std::string* error);
  ~PrivateServer();

  const std::string& Address() const { return address_; }
  ChildProcess& Process() { return *process_; }
  // A shell command running pactl against this daemon.
  std::string Pactl(const std::string& arguments) const;
  // Starts a new daemon in the same directory, on the same socket, once the last one has been
  // killed; it runs the server.pa commands of `extraSetUp` after its usual set-up. False, with
  // the reason in *error, when it did not come up within a bounded time.
  bool Restart(const std::string& extraSetUp, std::string* error);

 private:
  PrivateServer() = default;
  bool Launch(std::string* error);

  std::string directory_;
  std::string address_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace quenbrel::test
