// What the X11 end-to-end tests share: processes started and ended by their pid (a private Xvfb,
// the demo host), shell tools run with a time limit, a second X connection that looks at the
// server from outside the backend, and bounded waits on the backend's message loop.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/windowing.h"

// Xlib's macros (None, Bool, Status...) come last, after every other header.
#include <X11/Xlib.h>

namespace quenbrel::testing {

// ---- Processes ----

class ChildProcess {
 public:
  // Starts argv[0] (looked up in PATH) with its output sent to /dev/null; nullptr with *error when
  // it cannot be started. The child inherits the descriptors that are not close-on-exec.
  static std::unique_ptr<ChildProcess> Spawn(const std::vector<std::string>& argv,
                                             std::string* error);
  // Ends the process by its pid (SIGKILL) if it still runs, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits up to `timeout` for the process to end; its wait status, or nothing if it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_;
  bool reaped_ = false;
};

// An Xvfb of the test's own, for tests that change the server or kill it.
class PrivateXServer {
 public:
  static std::unique_ptr<PrivateXServer> Start(const std::string& size, std::string* error);
  const std::string& DisplayName() const { return display_; }
  ChildProcess& Process() { return *process_; }

 private:
  PrivateXServer(std::unique_ptr<ChildProcess> process, std::string display)
      : process_(std::move(process)), display_(std::move(display)) {}
  std::unique_ptr<ChildProcess> process_;
  std::string display_;
};

// Sets an environment variable for its lifetime and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// A shell command run with a time limit; its exit status, -1 when it could not run or was killed.
int RunCommand(const std::string& command, int timeoutSeconds = 10);
// The command's standard output.
std::string CommandOutput(const std::string& command, int timeoutSeconds = 10);
bool ToolInstalled(const std::string& name);

// This machine's host name, as WM_CLIENT_MACHINE names it.
std::string HostName();

// ---- Looking at the server from outside ----

class XInspector {
 public:
  // Connects to $DISPLAY (or the given display); Display() is nullptr when that fails.
  explicit XInspector(const char* displayName = nullptr);
  ~XInspector();
  XInspector(const XInspector&) = delete;
  XInspector& operator=(const XInspector&) = delete;

  ::Display* XDisplay() const { return display_; }
  ::Window Root() const;
  Atom Intern(const char* name) const;

  // The first window anywhere in the tree whose WM_CLASS class is className and whose WM_NAME is
  // title (any title when empty); 0 when there is none.
  ::Window FindWindow(const std::string& className, const std::string& title = "") const;
  ::Window Parent(::Window window) const;
  // Position on the screen and size; nothing when the window is gone.
  std::optional<Rect> ScreenBounds(::Window window) const;
  bool Viewable(::Window window) const;
  ::Window Focus() const;

  // What the screen shows in the rectangle, as 0x00RRGGBB, rows from the top.
  std::vector<std::uint32_t> ScreenPixels(Rect area) const;

  std::string TextProperty(::Window window, const char* property) const;  // the raw bytes
  std::string PropertyType(::Window window, const char* property) const;  // the type atom's name
  std::vector<long> LongProperty(::Window window, const char* property) const;
  std::vector<Atom> AtomProperty(::Window window, const char* property) const;
  // The size WM_NORMAL_HINTS fixes (minimum = maximum); nothing when the size is not fixed.
  std::optional<Size> FixedSize(::Window window) const;

  // A WM_PROTOCOLS / WM_DELETE_WINDOW client message, as a window manager's close button sends.
  void SendDeleteWindow(::Window window) const;
  void Sync() const;

 private:
  ::Display* display_;
};

// ---- Waiting on the backend ----

// Waits for messages with a time limit, using a timer of a utility window of the backend itself as
// the watchdog, so that a wait that fails ends without spinning.
class MessageWaiter {
 public:
  explicit MessageWaiter(platform::Windowing& windowing);
  ~MessageWaiter();
  MessageWaiter(const MessageWaiter&) = delete;
  MessageWaiter& operator=(const MessageWaiter&) = delete;

  // The next message within `timeout`, the watchdog's ticks aside.
  std::optional<platform::Message> Next(std::chrono::milliseconds timeout);
  // The first message that `match` accepts within `timeout`; those before it go to *skipped.
  std::optional<platform::Message> WaitFor(
      std::chrono::milliseconds timeout, const std::function<bool(const platform::Message&)>& match,
      std::vector<platform::Message>* skipped = nullptr);
  // Keeps the loop running (messages are taken and dropped) until `condition` holds or the time is
  // up; whether it held.
  bool PumpUntil(std::chrono::milliseconds timeout, const std::function<bool()>& condition);

 private:
  platform::Windowing& windowing_;
  HWND watchdog_;
};

}  // namespace quenbrel::testing
