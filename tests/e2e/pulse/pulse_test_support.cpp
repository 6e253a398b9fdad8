/*
 * Gives the pulse tests their message record, shell commands, child processes and private daemon.
 * Messages move from the null windowing queue into a record, which waits search before they block
 * for new ones. A private server builds on the other helpers: it makes a directory, starts the
 * daemon there as a child process, then polls it with pactl through the shell until the expected
 * default sink is named. The child must be dead before a relaunch or before the directory goes,
 * since both daemons would use the same socket path.
 */
#include "pulse_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quenbrel::test {

void RecordingWindowing::TakeQueued() {
  platform::Message message;
  while (Peek(message)) messages_.push_back(message);
}

// A match is not consumed: it stays in the record, so the same message satisfies a later wait too,
// until Clear.
bool RecordingWindowing::WaitFor(const std::function<bool(const platform::Message&)>& match,
                                 std::chrono::milliseconds timeout) {
  TakeQueued();
  if (std::any_of(messages_.begin(), messages_.end(), match)) return true;
  // One deadline covers the whole wait, so messages that do not match never extend it.
  const auto deadline = Clock::now() + timeout;
  while (std::optional<platform::Message> next = NextBefore(deadline)) {
    messages_.push_back(*next);
    if (match(*next)) return true;
  }
  return false;
}

void RecordingWindowing::Clear() {
  // Draining first drops what was posted before this call; otherwise it would turn up in the next
  // wait.
  TakeQueued();
  messages_.clear();
}

std::vector<platform::Message> RecordingWindowing::Messages() {
  TakeQueued();
  return messages_;
}

CommandResult RunShell(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  // The output is read to its end first, so the command cannot block on a full pipe while pclose
  // waits for it.
  const int status = pclose(pipe);
  result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // Checked after `done`, so even a zero timeout tests the condition once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::string& input) {
  // Everything the child needs is made before the fork: after it, in a process with threads,
  // only async-signal-safe calls are allowed.
  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into argvStrings, which must not change from here on.
  for (std::string& argument : argvStrings) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid < 0) return nullptr;
  if (pid == 0) {
    // The signal is asked for before the parent check, so a parent that dies in between is still
    // noticed. Linux ties it to the thread that forked, which must therefore outlive the child.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the parent is already gone
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  // A failed open or exec still gives an object here; it shows as exit code 127 and Running()
  // turning false.
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Running() {
  if (reaped_) return false;
  int status = 0;
  // WNOHANG gives 0 while the child runs. Reaping frees the pid for reuse, so reaped_ blocks every
  // later signal to it.
  if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

void ChildProcess::Signal(int signal) {
  if (!reaped_) kill(pid_, signal);
}

void ChildProcess::Kill() {
  if (reaped_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

std::unique_ptr<PrivateServer> PrivateServer::Start(std::string* error) {
  char pattern[] = "/tmp/quenbrel-pulse-test.XXXXXX";  // short: it holds the socket's path
  if (mkdtemp(pattern) == nullptr) {
    *error = "no temporary directory";
    return nullptr;
  }
  // From here the object owns the directory, so a failed launch removes it as well.
  std::unique_ptr<PrivateServer> server(new PrivateServer);
  server->directory_ = pattern;
  server->address_ = "unix:" + server->directory_ + "/native";
  if (!server->Launch(error)) return nullptr;
  return server;
}

std::string PrivateServer::Pactl(const std::string& arguments) const {
  return "PULSE_SERVER=" + address_ + " PULSE_CLIENTCONFIG=" + directory_ +
         "/client.conf timeout 5 pactl " + arguments;
}

bool PrivateServer::Restart(const std::string& extraSetUp, std::string* error) {
  if (process_) process_->Kill();
  std::ofstream extra(directory_ + "/extra.pa", std::ios::trunc);
  extra << extraSetUp << "\n";
  extra.close();
  // Checked after close, which flushes, so a failed write is seen too.
  if (!extra) {
    *error = "the extra set-up could not be written";
    return false;
  }
  return Launch(error);
}

// Starts the daemon and waits until it answers with its null sink as the default sink.
bool PrivateServer::Launch(std::string* error) {
  process_ = ChildProcess::Start("/bin/bash", {QUENBREL_PULSE_SERVER_SCRIPT, "exec", directory_});
  if (!process_) {
    *error = "the daemon could not be started";
    return false;
  }
  const std::string probe = Pactl("get-default-sink 2>/dev/null");
  const bool up =
      WaitUntil([&] { return !process_->Running() || RunShell(probe).output == "quenbrel_null\n"; },
                std::chrono::seconds(10));
  // The wait also ends when the daemon exits, hence the second look at the process.
  if (!up || !process_->Running()) {
    std::ifstream log(directory_ + "/server.log");
    std::ostringstream text;
    text << log.rdbuf();
    *error = "the daemon did not come up; its log:\n" + text.str();
    return false;
  }
  return true;
}

PrivateServer::~PrivateServer() {
  if (process_) process_->Kill();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

}  // namespace quenbrel::test
