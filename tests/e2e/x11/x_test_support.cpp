/*
 * Runs helper processes and a throwaway X server for end-to-end tests, looks at windows from
 * outside the program under test, and waits for backend messages with a time limit. PrivateXServer
 * starts Xvfb through ChildProcess and turns the number the server reports into a display name.
 * XInspector opens its own connection to a display, so what it returns is the server's view and
 * not the backend's. MessageWaiter takes messages from the Windowing it is given, using a hidden
 * timer to bound a blocking wait. Children inherit the environment as it is when they are spawned,
 * so a ScopedEnvironment must be set up first to affect them.
 */
#include "x_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace quenbrel::testing {
namespace {

constexpr UINT_PTR kWatchdogTimer = 0x5EED;

// Makes one shell word of any text. A single quote cannot be escaped inside single quotes, so each
// one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// ---- Processes ----

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const std::vector<std::string>& argv,
                                                  std::string* error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // These pointers borrow from argv, which outlives the call. The list must end in a null pointer,
  // and argv must hold at least the program name.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // Searches PATH for the program and returns an error number directly, with zero for success.
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    if (error != nullptr) *error = "cannot start " + argv[0];
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

// SIGKILL cannot be caught or ignored, so the blocking waitpid that follows comes to an end, and
// it leaves no zombie behind.
ChildProcess::~ChildProcess() {
  if (reaped_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
}

// Once the child is reaped the system may give its pid to another process, so no signal is sent
// after that.
void ChildProcess::Signal(int signal) const {
  if (!reaped_) kill(pid_, signal);
}

// Polls every 10 ms and returns the raw wait status, which callers decode with WIFEXITED and the
// like. The result is empty on timeout, on a waitpid error, and on any call after the child was
// already reaped. A zero timeout still checks once.
std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reaped_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      return status;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// With -displayfd the server picks a free display itself and writes its number and a newline to
// the pipe, so parallel runs do not collide. Reading "99\n" gives the display name ":99".
std::unique_ptr<PrivateXServer> PrivateXServer::Start(const std::string& size, std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    if (error != nullptr) *error = "cannot make a pipe";
    return nullptr;
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // only the write end goes to the server
  std::unique_ptr<ChildProcess> process =
      ChildProcess::Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                           size + "x24", "+extension", "RANDR", "-nolisten", "tcp", "-noreset"},
                          error);
  // The parent must drop its copy of the write end. Otherwise a server that dies early would never
  // cause end-of-file on the pipe, and the loop would run to its full deadline.
  close(fds[1]);
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (process != nullptr && std::chrono::steady_clock::now() < deadline) {
    // The short poll returns control to the loop condition, so a silent server cannot hold the
    // read past the deadline.
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1) break;  // the server ended without a number
    if (c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (process == nullptr || number.empty()) {
    // Keeps the more exact message that Spawn may already have stored.
    if (error != nullptr && error->empty()) *error = "Xvfb did not come up within 10 s";
    return nullptr;  // the process, if any, is ended by its pid here
  }
  return std::unique_ptr<PrivateXServer>(new PrivateXServer(std::move(process), ":" + number));
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv, which may invalidate the pointer from getenv. An unset
  // variable leaves previous_ empty, so the destructor can tell it from one set to an empty
  // string.
  if (const char* old = std::getenv(name)) previous_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

// The timeout tool ends the command after the limit and kills it 2 seconds later if it is still
// there. The prefix and the redirection apply to a single simple command, so pipelines or lists
// must be wrapped in sh -c. Returns the exit code, or -1 if the shell could not be run or did not
// exit normally.
int RunCommand(const std::string& command, int timeoutSeconds) {
  const std::string limited =
      "timeout -k 2 " + std::to_string(timeoutSeconds) + " " + command + " >/dev/null 2>&1";
  const int status = std::system(limited.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Discards the exit status, so a command that fails silently and one that cannot be started both
// give an empty string.
std::string CommandOutput(const std::string& command, int timeoutSeconds) {
  const std::string limited =
      "timeout -k 2 " + std::to_string(timeoutSeconds) + " " + command + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(limited.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

// "command" is a shell builtin, which the timeout tool cannot execute directly, hence the inner
// shell.
bool ToolInstalled(const std::string& name) {
  return RunCommand("sh -c " + Quote("command -v " + name)) == 0;
}

// ---- Looking at the server from outside ----

XInspector::XInspector(const char* displayName) : display_(XOpenDisplay(displayName)) {}

// The display is null when the connection could not be opened; the query methods need an open one.
XInspector::~XInspector() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

::Window XInspector::Root() const { return DefaultRootWindow(display_); }

Atom XInspector::Intern(const char* name) const { return XInternAtom(display_, name, False); }

::Window XInspector::FindWindow(const std::string& className, const std::string& title) const {
  // Walks the tree depth first, testing a window before its children, and returns 0 if nothing
  // matches. It starts at the root because a window manager may have put the wanted window inside
  // a frame. The lambda is held in a std::function so that it can call itself.
  std::function<::Window(::Window)> search = [&](::Window window) -> ::Window {
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) != 0) {
      const bool classMatches = hint.res_class != nullptr && className == hint.res_class;
      if (hint.res_name != nullptr) XFree(hint.res_name);
      if (hint.res_class != nullptr) XFree(hint.res_class);
      if (classMatches && (title.empty() || TextProperty(window, "WM_NAME") == title))
        return window;
    }
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) found = search(children[i]);
    if (children != nullptr) XFree(children);
    return found;
  };
  return search(Root());
}

::Window XInspector::Parent(::Window window) const {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return 0;
  if (children != nullptr) XFree(children);
  return parent;
}

std::optional<Rect> XInspector::ScreenBounds(::Window window) const {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  // Attribute positions are relative to the parent, so the window's own origin is translated to
  // root coordinates instead. Ignoring borders, a window at (5, 20) in a frame at (100, 50) gives
  // (105, 70).
  XTranslateCoordinates(display_, window, Root(), 0, 0, &x, &y, &child);
  return Rect{x, y, attributes.width, attributes.height};
}

// IsViewable also requires every ancestor to be mapped, so a mapped window in an unmapped frame
// gives false.
bool XInspector::Viewable(::Window window) const {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

::Window XInspector::Focus() const {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

// Returns pixels row by row, so (x, y) is at y * width + x: in an area 10 wide, (3, 2) is item 23.
// The area must lie within the screen, or the server refuses the request.
std::vector<std::uint32_t> XInspector::ScreenPixels(Rect area) const {
  std::vector<std::uint32_t> pixels;
  XImage* image =
      XGetImage(display_, Root(), area.left, area.top, static_cast<unsigned int>(area.width),
                static_cast<unsigned int>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // The test servers are 24-bit TrueColor with the usual masks.
      pixels.push_back(static_cast<std::uint32_t>(pixel & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::string XInspector::TextProperty(::Window window, const char* property) const {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // The length limit counts 32-bit units, so up to 256 KiB is read. The bytes are returned without
  // any conversion of their encoding.
  if (XGetWindowProperty(display_, window, Intern(property), 0, 65536, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 8) {
    text.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return text;
}

std::string XInspector::PropertyType(::Window window, const char* property) const {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A length of zero fetches the type without the contents. A missing property reports type 0,
  // which becomes an empty string.
  XGetWindowProperty(display_, window, Intern(property), 0, 0, False, AnyPropertyType, &type,
                     &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  if (type == 0) return "";
  char* name = XGetAtomName(display_, type);
  std::string result = name != nullptr ? name : "";
  if (name != nullptr) XFree(name);
  return result;
}

std::vector<long> XInspector::LongProperty(::Window window, const char* property) const {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display_, window, Intern(property), 0, 1024, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    // Xlib delivers format 32 items as C longs, even where a long has 64 bits, so reading them as
    // 32-bit integers would give wrong values.
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

std::vector<Atom> XInspector::AtomProperty(::Window window, const char* property) const {
  std::vector<Atom> atoms;
  for (long value : LongProperty(window, property)) atoms.push_back(static_cast<Atom>(value));
  return atoms;
}

std::optional<Size> XInspector::FixedSize(::Window window) const {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0) return std::nullopt;
  // Both limits must be present and equal: 300x200 for each gives that size, while a maximum width
  // of 301 gives no result.
  if ((hints.flags & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize) ||
      hints.min_width != hints.max_width || hints.min_height != hints.max_height)
    return std::nullopt;
  return Size{hints.min_width, hints.min_height};
}

void XInspector::SendDeleteWindow(::Window window) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = Intern("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // which then decides how to react.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

void XInspector::Sync() const { XSync(display_, False); }

// ---- Waiting on the backend ----

MessageWaiter::MessageWaiter(platform::Windowing& windowing)
    : windowing_(windowing),
      watchdog_(windowing.Create({platform::WindowKind::kUtility, "TPUtilWindow", "", {}})) {}

MessageWaiter::~MessageWaiter() { windowing_.Destroy(watchdog_); }

std::optional<platform::Message> MessageWaiter::Next(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Rounds up so that a remainder of 0.4 ms waits 1 ms instead of counting as expired.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    windowing_.SetTimer(watchdog_, kWatchdogTimer, static_cast<UINT>(left.count()));
    const platform::Message message = windowing_.Next();
    windowing_.KillTimer(watchdog_, kWatchdogTimer);
    // All three fields are compared so that a timer of another window still reaches the caller. A
    // watchdog tick just loops, and the time left is worked out afresh.
    if (message.window == watchdog_ && message.message == WM_TIMER &&
        message.wParam == kWatchdogTimer)
      continue;
    return message;
  }
}

// One deadline covers all messages, so unrelated traffic cannot extend the wait: after 200 ms of a
// 500 ms limit, Next gets about 300. Messages that do not match are taken off the queue and are
// lost unless the caller passes skipped.
std::optional<platform::Message> MessageWaiter::WaitFor(
    std::chrono::milliseconds timeout, const std::function<bool(const platform::Message&)>& match,
    std::vector<platform::Message>* skipped) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    std::optional<platform::Message> message = Next(left);
    if (!message) return std::nullopt;
    if (match(*message)) return message;
    if (skipped != nullptr) skipped->push_back(*message);
  }
}

// Drains and discards pending messages before each test of the condition, which is tested at least
// once even with a zero timeout.
bool MessageWaiter::PumpUntil(std::chrono::milliseconds timeout,
                              const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    platform::Message message;
    while (windowing_.Peek(message)) {
    }
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Sleeps until a message arrives or 20 ms pass, so the loop does not spin yet still notices
    // changes that come without a message.
    Next(std::chrono::milliseconds(20));
  }
}

std::string HostName() {
  char name[256] = {};
  // The last byte stays zero, so the name is terminated even if it is cut short.
  gethostname(name, sizeof name - 1);
  return name;
}

}  // namespace quenbrel::testing
