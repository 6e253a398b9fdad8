// The X11 backend of the windowing seam. Start reading at Next(): every message comes out of the
// event core's queue, which other threads' posts, the timers' ticks and the translated X events
// all go into in the order they arrive; when it is empty, Next waits in one poll over the X
// connection and the queue's wake-up descriptor, with the timeout of the next due timer.
//
// Windows are handles of ours. A top-level window is an X window made unmapped at its bounds; the
// application window and utility windows are handles only; a foreign window found by Find is a
// handle wrapping the other program's X window. Each own window keeps its last face, so that X's
// Expose events are answered here without the framework.
//
// When the connection to the server is lost, the program's top-level windows get WM_CLOSE and the
// backend stops making X calls; posting, timers and the queue keep working.
#include "platform/x11/x11_windowing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/event_core.h"
#include "platform/visible_part.h"
#include "platform/window_place_tracker.h"
#include "platform/x11/termination_signals.h"
#include "platform/x11/wake_descriptor.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_face_image.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_pointer_input.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_tooltip.h"
#include "platform/x11/x11_window_finder.h"
#include "platform/x11/x11_window_properties.h"

namespace quenbrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Crossing events tell of a grab that ends without our ungrab.
constexpr long kWindowEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                  PointerMotionMask | StructureNotifyMask | EnterWindowMask |
                                  LeaveWindowMask;
constexpr unsigned int kCaptureEventMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// X carries positions as signed and sizes as unsigned 16-bit numbers; a size of 0 is an error.
struct XGeometry {
  int x;
  int y;
  unsigned int width;
  unsigned int height;
};

XGeometry ToXGeometry(Rect bounds) {
  auto position = [](std::int32_t v) {
    return static_cast<int>(std::clamp<std::int32_t>(v, -32768, 32767));
  };
  auto side = [](std::int32_t v) {
    return static_cast<unsigned int>(std::clamp<std::int32_t>(v, 1, 32767));
  };
  return {position(bounds.left), position(bounds.top), side(bounds.width), side(bounds.height)};
}

std::uintptr_t Key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// The WM_CLASS instance name, by the usual rule: $RESOURCE_NAME, else the program's name.
std::string InstanceName() {
  if (const char* name = std::getenv("RESOURCE_NAME"); name != nullptr && *name != '\0')
    return name;
  return program_invocation_short_name;
}

class X11Windowing final : public Windowing {
 public:
  X11Windowing(std::unique_ptr<X11Connection> connection, std::unique_ptr<WakeDescriptor> wake);
  ~X11Windowing() override;
  X11Windowing(const X11Windowing&) = delete;
  X11Windowing& operator=(const X11Windowing&) = delete;

  HWND Create(const WindowSpec& request) override;
  void Destroy(HWND window) override;
  void SetBounds(HWND window, Rect bounds) override;
  void Show(HWND window, bool visible) override;
  HWND Find(std::string_view className, std::string_view title) override;
  bool SetParent(HWND child, HWND parent) override;
  Point ClientOrigin(HWND window) override;
  Size ClientSize(HWND window) override;
  void Present(HWND window, const Framebuffer& face) override;
  void PresentRect(HWND window, const Framebuffer& face, Rect changed) override;
  Rect VisibleRect(HWND window) override;
  Point CursorPos() override;
  void SetCapture(HWND window) override;
  void ReleaseCapture() override;
  Size ScreenSize() override;
  int OpenMessageBox(std::string_view text, std::string_view caption, MessageBoxIcon icon) override;
  bool MessageBoxOpen(int box) override;
  void SetTimer(HWND window, UINT_PTR id, UINT intervalMs) override;
  void KillTimer(HWND window, UINT_PTR id) override;
  void Post(const Message& message) override;
  Message Next() override;
  bool Peek(Message& message) override;
  void ShareWait(SharedWait* wait) override { sharedWait_ = wait; }
  EndRequest EndRequested() override;
  void ShowTip(HWND, std::string_view text, Rect beside) override { tooltip_.Show(text, beside); }
  void HideTip() override { tooltip_.Hide(); }

 private:
  struct WindowRecord {
    HWND handle = nullptr;
    WindowKind kind = WindowKind::kTopLevel;
    bool foreign = false;
    Window xid = 0;  // 0: no X window (application, utility, or gone)
    Rect bounds;  // a foreign window: its size as its ConfigureNotify events tell it
    bool visible = false;
    HWND parent = nullptr;  // set by SetParent; such a window is no longer top-level
    std::unique_ptr<FaceImage> face;
    WindowPlaceTracker place;  // a top-level window's real place, while not docked
    // The client origin on the screen as the last pointer event on the window gave it; until
    // the window is moved, resized or re-parented.
    std::optional<Point> pointerOrigin;
    // A foreign window's client origin on the screen, asked once and again only after its
    // ConfigureNotify or an exposure of a window docked in it.
    std::optional<Point> screenOrigin;
  };

  WindowRecord* Get(HWND window);
  // The window when it is one of ours with a live X window and the connection is up.
  WindowRecord* OwnXWindow(HWND window);
  HWND AddRecord(WindowRecord record);
  void Flush();

  bool TakeMessage(Message& message);
  void WakeTaker();
  // Takes the X events that Xlib has queued into the message queue; with fromConnection, also
  // those still on the connection (a flush and a read, a system call when none are there).
  void GatherInput(bool fromConnection);
  void WaitForInput();
  void HandleXEvent(XEvent& event);
  void WatchForeignWindow(WindowRecord& window, const XEvent& event);
  void LearnPointer(WindowRecord& window, Point screen, Point client);
  // Posts kVisiblePartChanged to the program's top-level windows that `which` picks.
  template <typename Which>
  void TellVisiblePartChanged(Which which);
  void ApplyTaskbarState(WindowRecord& window);
  void PostCloseToTopLevels();
  void OnConnectionLost();
  void CloseMessageBox(int box);
  void CloseAllMessageBoxes();
  Window MessageBoxOwner();

  std::unique_ptr<X11Connection> connection_;
  std::unique_ptr<WakeDescriptor> wake_;
  EventCore events_;
  SharedWait* sharedWait_ = nullptr;  // where Next waits, when another part shares its wait
  // The thread that takes the messages. Its own posts need no wake-up: it looks at the queue
  // before it waits, and within a shared wait after each round (postedByTaker_).
  std::atomic<std::thread::id> taker_{};
  bool postedByTaker_ = false;
  // Whether the last wait found the X connection readable: only then is it read (Xlib's own
  // flush, before each wait, takes in what came meanwhile). A queue that never empties still
  // lets the X input in every kTakesPerConnectionRead messages.
  bool connectionReadable_ = true;
  // The serial of the first request after the last flush (see WaitForInput).
  unsigned long flushedBefore_ = 0;
  int takesSinceConnectionRead_ = 0;
  static constexpr int kTakesPerConnectionRead = 32;
  X11Tooltip tooltip_{*connection_};
  TerminationSignals signals_;  // writes to the wake-up descriptor, so it ends before it
  bool signalled_ = false;      // a termination signal has come
  std::map<std::uintptr_t, WindowRecord> windows_;
  std::unordered_map<Window, HWND> handlesByXid_;
  std::map<int, std::unique_ptr<X11MessageBox>> boxes_;
  std::uintptr_t nextHandle_ = 1;
  int nextBox_ = 1;
  bool skipTaskbar_ = false;
  bool lossToClearUp_ = false;
  HWND capture_ = nullptr;
  unsigned long captureSerial_ = 0;  // the request number of capture_'s grab
  GC gc_ = nullptr;
  std::string instance_;
  // The pointer as the last pointer event placed it (known once one came), and the monitor as
  // RandR last described it (learnt again after RandR tells of a change).
  Point lastCursor_;
  bool cursorKnown_ = false;
  Rect lastMonitor_;
  int randrEventBase_ = -1;
  bool monitorStale_ = false;
};

X11Windowing::X11Windowing(std::unique_ptr<X11Connection> connection,
                           std::unique_ptr<WakeDescriptor> wake)
    : connection_(std::move(connection)),
      wake_(std::move(wake)),
      events_([this] { WakeTaker(); }),
      signals_(wake_->Fd()),
      instance_(InstanceName()) {
  Display* display = connection_->XDisplay();
  gc_ = XCreateGC(display, connection_->Root(), 0, nullptr);
  randrEventBase_ = WatchScreenChanges(display, connection_->ScreenNumber());
  lastMonitor_ = PrimaryMonitorBounds(display, connection_->ScreenNumber());
  connection_->SetLostHandler([this] { OnConnectionLost(); });
}

X11Windowing::~X11Windowing() {
  boxes_.clear();
  windows_.clear();
  if (Display* display = connection_->XDisplay(); display != nullptr && capture_ != nullptr)
    XUngrabPointer(display, CurrentTime);
  XFreeGC(connection_->XDisplayEvenIfLost(), gc_);
  // Closing the display destroys the program's X windows with it.
  connection_->SetLostHandler(nullptr);
}

// --- Windows ---------------------------------------------------------------------------------

X11Windowing::WindowRecord* X11Windowing::Get(HWND window) {
  auto found = windows_.find(Key(window));
  return found == windows_.end() ? nullptr : &found->second;
}

X11Windowing::WindowRecord* X11Windowing::OwnXWindow(HWND window) {
  WindowRecord* record = Get(window);
  if (record == nullptr || record->foreign || record->xid == 0 || connection_->Lost())
    return nullptr;
  return record;
}

HWND X11Windowing::AddRecord(WindowRecord record) {
  // An integer as an opaque handle, as handles are on Windows; never 0, never reused.
  HWND handle = reinterpret_cast<HWND>(nextHandle_++);
  record.handle = handle;
  if (record.xid != 0) handlesByXid_[record.xid] = handle;
  windows_.emplace(Key(handle), std::move(record));
  return handle;
}

void X11Windowing::Flush() {
  Display* display = connection_->XDisplay();
  if (display == nullptr) return;
  XFlush(display);
  flushedBefore_ = XNextRequest(display);
}

HWND X11Windowing::Create(const WindowSpec& request) {
  WindowRecord record;
  record.kind = request.kind;
  record.bounds = request.bounds;
  Display* display = connection_->XDisplay();
  if (request.kind != WindowKind::kTopLevel || display == nullptr)
    return AddRecord(std::move(record));

  const XGeometry geometry = ToXGeometry(request.bounds);
  XSetWindowAttributes attributes{};
  attributes.event_mask = kWindowEventMask;
  attributes.bit_gravity = NorthWestGravity;
  attributes.border_pixel = BlackPixel(display, connection_->ScreenNumber());
  // No background: the face covers the window, and an Expose does not flash it blank first.
  record.xid = XCreateWindow(display, connection_->Root(), geometry.x, geometry.y, geometry.width,
                             geometry.height, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWEventMask | CWBitGravity | CWBorderPixel, &attributes);
  const X11Atoms& atoms = connection_->Atoms();
  SetWindowClass(display, record.xid, instance_, request.className);
  SetWindowTitle(display, atoms, record.xid, request.title);
  SetNoDecorations(display, atoms, record.xid);
  SetDeleteWindowProtocol(display, atoms, record.xid);
  SetProcessId(display, atoms, record.xid);
  SetClientMachine(display, record.xid);
  // A small widget that stays in view: managers give it no maximize and keep it on top of
  // ordinary windows' decorations.
  SetWindowType(display, atoms, record.xid, atoms.netWmWindowTypeUtility);
  SetPositionHints(display, record.xid, geometry.x, geometry.y, static_cast<int>(geometry.width),
                   static_cast<int>(geometry.height), true);
  record.place = WindowPlaceTracker({geometry.x, geometry.y});
  if (XWMHints* hints = XAllocWMHints()) {
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XSetWMHints(display, record.xid, hints);
    XFree(hints);
  }
  ApplyTaskbarState(record);
  Flush();
  return AddRecord(std::move(record));
}

void X11Windowing::Destroy(HWND window) {
  auto found = windows_.find(Key(window));
  if (found == windows_.end()) return;
  if (capture_ == window) ReleaseCapture();
  events_.ForgetWindow(window);
  WindowRecord& record = found->second;
  if (record.xid != 0) {
    handlesByXid_.erase(record.xid);
    // A foreign window only loses our handle.
    if (Display* display = connection_->XDisplay(); display != nullptr && !record.foreign) {
      XDestroyWindow(display, record.xid);
      Flush();
    }
  }
  windows_.erase(found);
}

void X11Windowing::SetBounds(HWND window, Rect bounds) {
  WindowRecord* record = Get(window);
  if (record == nullptr || record->foreign) return;
  record->bounds = bounds;
  record->pointerOrigin.reset();
  if (OwnXWindow(window) == nullptr) return;
  Display* display = connection_->XDisplay();
  const XGeometry geometry = ToXGeometry(bounds);
  XMoveResizeWindow(display, record->xid, geometry.x, geometry.y, geometry.width, geometry.height);
  if (record->parent == nullptr) {
    SetPositionHints(display, record->xid, geometry.x, geometry.y, static_cast<int>(geometry.width),
                     static_cast<int>(geometry.height), true);
    record->place.Requested({geometry.x, geometry.y});
  }
  Flush();
}

void X11Windowing::Show(HWND window, bool visible) {
  WindowRecord* record = Get(window);
  if (record == nullptr || record->foreign) return;
  switch (record->kind) {
    case WindowKind::kApplication:
      // The application window stands for the taskbar entry of all the program's windows.
      skipTaskbar_ = !visible;
      for (auto& [key, other] : windows_) ApplyTaskbarState(other);
      Flush();
      return;
    case WindowKind::kUtility:
      record->visible = visible;
      return;
    case WindowKind::kTopLevel:
      break;
  }
  if (OwnXWindow(window) == nullptr) {
    record->visible = visible;
    return;
  }
  Display* display = connection_->XDisplay();
  if (visible && !record->visible) {
    ApplyTaskbarState(*record);  // a manager reads the state when the window is mapped
    XMapRaised(display, record->xid);
  } else if (!visible && record->visible) {
    // A top-level window is withdrawn, so that its manager lets go of it too.
    if (record->parent != nullptr) {
      XUnmapWindow(display, record->xid);
    } else {
      XWithdrawWindow(display, record->xid, connection_->ScreenNumber());
    }
  }
  record->visible = visible;
  Flush();
}

void X11Windowing::ApplyTaskbarState(WindowRecord& window) {
  Display* display = connection_->XDisplay();
  if (display == nullptr || window.kind != WindowKind::kTopLevel || window.foreign ||
      window.xid == 0 || window.parent != nullptr)
    return;
  const X11Atoms& atoms = connection_->Atoms();
  // A widget is never a pager's window to switch to; the taskbar entry goes with the
  // application window.
  std::vector<Atom> states = {atoms.netWmStateSkipPager};
  if (skipTaskbar_) states.push_back(atoms.netWmStateSkipTaskbar);
  if (window.visible) {
    RequestWmStateChange(display, atoms, connection_->Root(), window.xid, true,
                         atoms.netWmStateSkipPager, None);
    RequestWmStateChange(display, atoms, connection_->Root(), window.xid, skipTaskbar_,
                         atoms.netWmStateSkipTaskbar, None);
    if (connection_->WindowManagerRunning())
      return;  // the manager owns the property of a mapped window
  }
  SetWmStateProperty(display, atoms, window.xid, states);
}

HWND X11Windowing::Find(std::string_view className, std::string_view title) {
  Display* display = connection_->XDisplay();
  if (display == nullptr) return nullptr;
  const Window found =
      FindTopLevelWindow(display, connection_->Atoms(), connection_->Root(), className, title);
  if (found == 0) return nullptr;
  if (auto known = handlesByXid_.find(found); known != handlesByXid_.end()) return known->second;
  WindowRecord record;
  record.foreign = true;
  record.xid = found;
  // Its size is watched from here on rather than asked: the slider's place is checked against
  // the host's size at every change, and a round trip each time would cost a wait on the server.
  // The events that come after the select override the size read here.
  XSelectInput(display, found, StructureNotifyMask);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, found, &attributes))
    record.bounds = {0, 0, attributes.width, attributes.height};
  return AddRecord(std::move(record));
}

bool X11Windowing::SetParent(HWND child, HWND parent) {
  WindowRecord* record = Get(child);
  if (record == nullptr || record->foreign || record->kind != WindowKind::kTopLevel ||
      child == parent)
    return false;
  Window newParent = connection_->Root();
  if (parent != nullptr) {
    WindowRecord* parentRecord = Get(parent);
    if (parentRecord == nullptr || parentRecord->xid == 0)
      return false;  // a message-only window has no surface
    newParent = parentRecord->xid;
  }
  record->parent = parent;
  record->pointerOrigin.reset();
  if (OwnXWindow(child) == nullptr) return true;  // the display is gone: the program ends
  Display* display = connection_->XDisplay();
  const XGeometry geometry = ToXGeometry(record->bounds);
  XReparentWindow(display, record->xid, newParent, geometry.x, geometry.y);
  if (parent == nullptr) {
    record->place.Requested({geometry.x, geometry.y});
    ApplyTaskbarState(*record);
  }
  Flush();
  TellVisiblePartChanged([child](const WindowRecord& other) { return other.handle == child; });
  return true;
}

Size X11Windowing::ClientSize(HWND window) {
  WindowRecord* record = Get(window);
  if (record == nullptr) return {};
  // A foreign window that is gone, or a connection that is lost, has no size.
  if (record->foreign && (record->xid == 0 || connection_->XDisplay() == nullptr)) return {};
  return {record->bounds.width, record->bounds.height};
}

Point X11Windowing::ClientOrigin(HWND window) {
  WindowRecord* record = Get(window);
  if (record == nullptr) return {};
  // Where the pointer event being handled says it is: no round trip during a drag.
  if (record->pointerOrigin) return *record->pointerOrigin;
  if (Display* display = connection_->XDisplay(); display != nullptr && record->xid != 0) {
    int x = 0, y = 0;
    Window child = 0;
    if (XTranslateCoordinates(display, record->xid, connection_->Root(), 0, 0, &x, &y, &child))
      return {x, y};
  }
  return {record->bounds.left, record->bounds.top};
}

void X11Windowing::Present(HWND window, const Framebuffer& face) {
  WindowRecord* record = OwnXWindow(window);
  if (record == nullptr) return;
  Display* display = connection_->XDisplay();
  record->face = FaceImage::Create(display, connection_->XVisual(), connection_->XDepth(), face);
  if (record->face != nullptr && record->visible) {
    record->face->Put(display, record->xid, gc_);
    Flush();
  }
}

void X11Windowing::PresentRect(HWND window, const Framebuffer& face, Rect changed) {
  WindowRecord* record = OwnXWindow(window);
  if (record == nullptr) return;
  Display* display = connection_->XDisplay();
  if (record->face == nullptr || record->face->Width() != face.width ||
      record->face->Height() != face.height) {
    // Taken whole for exposures; only the part in view goes to the server now.
    record->face = FaceImage::Create(display, connection_->XVisual(), connection_->XDepth(), face);
    if (record->face == nullptr) return;
  } else {
    record->face->Update(face, changed);
  }
  if (!record->visible) return;
  record->face->Put(display, record->xid, gc_, changed);
  Flush();
}

Rect X11Windowing::VisibleRect(HWND window) {
  WindowRecord* record = Get(window);
  if (record == nullptr || record->foreign || record->kind != WindowKind::kTopLevel) return {};
  Display* display = connection_->XDisplay();
  const Rect whole{0, 0, record->bounds.width, record->bounds.height};
  if (display == nullptr) return whole;
  // The whole X screen, every monitor's part of it.
  const int number = connection_->ScreenNumber();
  const Rect screen{0, 0, DisplayWidth(display, number), DisplayHeight(display, number)};
  if (record->parent == nullptr) {
    // Where the window really stands, as far as the place tracker knows it.
    return VisiblePartOf(record->bounds, std::nullopt, screen);
  }
  WindowRecord* parent = Get(record->parent);
  if (parent == nullptr || parent->xid == 0) return whole;
  if (!parent->screenOrigin) {
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, parent->xid, connection_->Root(), 0, 0, &x, &y, &child))
      return whole;
    parent->screenOrigin = Point{x, y};
  }
  const Point origin = *parent->screenOrigin;
  const Rect bounds{WrapTo32(std::int64_t{origin.x} + record->bounds.left),
                    WrapTo32(std::int64_t{origin.y} + record->bounds.top), record->bounds.width,
                    record->bounds.height};
  // A host whose size could not be read clips nothing: more is composed, nothing left stale.
  std::optional<Rect> parentClient;
  if (parent->bounds.width > 0 && parent->bounds.height > 0)
    parentClient = Rect{origin.x, origin.y, parent->bounds.width, parent->bounds.height};
  return VisiblePartOf(bounds, parentClient, screen);
}

template <typename Which>
void X11Windowing::TellVisiblePartChanged(Which which) {
  for (const auto& [key, record] : windows_) {
    if (record.kind == WindowKind::kTopLevel && !record.foreign && which(record))
      events_.Post({record.handle, kVisiblePartChanged, 0, 0}, MessageOrigin::kInput);
  }
}

// --- Pointer and screen ----------------------------------------------------------------------

Point X11Windowing::CursorPos() {
  // As far as the program can know, the pointer is where its last event put it; only before
  // any pointer event is the server asked.
  if (cursorKnown_) return lastCursor_;
  if (Display* display = connection_->XDisplay()) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (XQueryPointer(display, connection_->Root(), &root, &child, &rootX, &rootY, &windowX,
                      &windowY, &mask))
      lastCursor_ = {rootX, rootY};
  }
  return lastCursor_;
}

void X11Windowing::SetCapture(HWND window) {
  WindowRecord* record = OwnXWindow(window);
  if (record == nullptr) return;
  // Events are reported to this window, relative to it, wherever the pointer is.
  captureSerial_ = NextRequest(connection_->XDisplay());
  XGrabPointer(connection_->XDisplay(), record->xid, False, kCaptureEventMask, GrabModeAsync,
               GrabModeAsync, None, None, CurrentTime);
  capture_ = window;
}

void X11Windowing::ReleaseCapture() {
  if (capture_ == nullptr) return;
  capture_ = nullptr;
  if (Display* display = connection_->XDisplay()) {
    XUngrabPointer(display, CurrentTime);
    Flush();
  }
}

Size X11Windowing::ScreenSize() {
  if (Display* display = connection_->XDisplay(); display != nullptr && monitorStale_) {
    monitorStale_ = false;
    lastMonitor_ = PrimaryMonitorBounds(display, connection_->ScreenNumber());
  }
  return {lastMonitor_.width, lastMonitor_.height};
}

// --- Message boxes ---------------------------------------------------------------------------

Window X11Windowing::MessageBoxOwner() {
  for (const auto& [key, record] : windows_) {
    if (record.kind == WindowKind::kTopLevel && !record.foreign && record.xid != 0 &&
        record.visible && record.parent == nullptr)
      return record.xid;
  }
  return connection_->Root();  // transient for the root: belongs to the program as a whole
}

int X11Windowing::OpenMessageBox(std::string_view text, std::string_view caption,
                                 MessageBoxIcon icon) {
  const int id = nextBox_++;
  // A grab would keep the box's button from the pointer; opening a dialog ends it, as on Windows,
  // and the hold with it, since the box keeps the release from the program.
  if (capture_ != nullptr) events_.Post({capture_, WM_CAPTURECHANGED, 0, 0}, MessageOrigin::kInput);
  ReleaseCapture();
  Size screen = ScreenSize();
  std::unique_ptr<X11MessageBox> box;
  if (!connection_->Lost()) {
    box = X11MessageBox::Open(*connection_, text, caption, icon,
                              {lastMonitor_.left, lastMonitor_.top, screen.width, screen.height},
                              MessageBoxOwner());
  }
  if (box == nullptr) {
    // Nobody can see or answer it; it counts as answered, and its text is not lost.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    return id;
  }
  boxes_.emplace(id, std::move(box));
  return id;
}

bool X11Windowing::MessageBoxOpen(int box) {
  return !connection_->Lost() && boxes_.count(box) != 0;
}

void X11Windowing::CloseMessageBox(int box) {
  if (boxes_.erase(box) == 0) return;
  events_.Post({nullptr, WM_NULL, 0, 0});  // wakes a loop that waits for the box to close
}

void X11Windowing::CloseAllMessageBoxes() {
  if (boxes_.empty()) return;
  boxes_.clear();
  events_.Post({nullptr, WM_NULL, 0, 0});
}

// --- Timers and messages ---------------------------------------------------------------------

void X11Windowing::SetTimer(HWND window, UINT_PTR id, UINT intervalMs) {
  events_.SetTimer(window, id, intervalMs, Clock::now());
}

void X11Windowing::KillTimer(HWND window, UINT_PTR id) { events_.KillTimer(window, id); }

void X11Windowing::Post(const Message& message) { events_.Post(message); }

void X11Windowing::WakeTaker() {
  if (std::this_thread::get_id() == taker_.load(std::memory_order_relaxed)) {
    postedByTaker_ = true;
  } else {
    wake_->Wake();
  }
}

Message X11Windowing::Next() {
  taker_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  Message message;
  while (!TakeMessage(message)) WaitForInput();
  return message;
}

bool X11Windowing::Peek(Message& message) {
  taker_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return TakeMessage(message);
}

EndRequest X11Windowing::EndRequested() {
  if (connection_->Lost()) return EndRequest::kDisplayLost;
  return signalled_ ? EndRequest::kSignal : EndRequest::kNone;
}

bool X11Windowing::TakeMessage(Message& message) {
  // A message taken while the X connection has nothing new costs no system call.
  GatherInput(connectionReadable_ || ++takesSinceConnectionRead_ >= kTakesPerConnectionRead);
  std::optional<Message> taken = events_.Take(Clock::now());
  if (!taken) return false;
  // A modal box ends with the loop that runs it, as Windows' boxes end on WM_QUIT.
  if (taken->message == WM_QUIT) CloseAllMessageBoxes();
  message = *taken;
  return true;
}

void X11Windowing::GatherInput(bool fromConnection) {
  if (fromConnection) {
    connectionReadable_ = false;
    takesSinceConnectionRead_ = 0;
  }
  if (Display* display = connection_->XDisplay()) {
    // The events there are now; a stream of motion cannot hold the queue's other messages back.
    const int queued = fromConnection ? XPending(display) : XEventsQueued(display, QueuedAlready);
    if (fromConnection) flushedBefore_ = XNextRequest(display);
    for (int pending = queued; pending > 0 && !connection_->Lost(); --pending) {
      XEvent event;
      XNextEvent(display, &event);
      HandleXEvent(event);
    }
  }
  if (lossToClearUp_) {
    lossToClearUp_ = false;
    capture_ = nullptr;
    CloseAllMessageBoxes();
  }
  if (signals_.TakeRequest()) {
    signalled_ = true;
    PostCloseToTopLevels();
  }
}

void X11Windowing::WaitForInput() {
  postedByTaker_ = false;  // the queue was just found empty on this thread
  Display* display = connection_->XDisplay();
  if (display != nullptr) {
    // Xlib's flush also takes in what the connection holds. With no request since the last
    // one, the connection has been neither written nor read since (a reply's wait reads), so
    // there is nothing to send and nothing read that is not in the queue already.
    if (XNextRequest(display) != flushedBefore_) Flush();
    if (XQLength(display) > 0) return;  // read while flushing: nothing to wait for
  }
  pollfd fds[2] = {{wake_->Fd(), POLLIN, 0}, {connection_->Fd(), POLLIN, 0}};
  const nfds_t count = display != nullptr ? 2 : 1;
  int timeoutMs = -1;
  if (std::optional<Clock::time_point> due = events_.NextDue()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
  }
  if (sharedWait_ != nullptr) {
    // The shared wait comes back after each round of its own work too; only our own input (a
    // message that work posted, or a signal, wakes the wake descriptor) or a timer's due time
    // ends this wait, so its rounds cost no look at the X connection's queue.
    for (;;) {
      WaitDescriptor watched[2] = {{fds[0].fd, POLLIN, 0}, {fds[1].fd, POLLIN, 0}};
      const int ready = sharedWait_->Wait(std::span(watched, count), timeoutMs);
      if (ready > 0) {
        if ((watched[0].revents & POLLIN) != 0) wake_->Clear();
        if (count > 1 && watched[1].revents != 0) connectionReadable_ = true;
        return;
      }
      if (ready < 0) return;  // a signal; its handler woke the wake descriptor too
      if (postedByTaker_) return;  // the shared wait's own work posted a message
      std::optional<Clock::time_point> due = events_.NextDue();
      if (!due) {
        timeoutMs = -1;
        continue;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
      if (left <= 0) return;
      timeoutMs = static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
    }
  }
  if (poll(fds, count, timeoutMs) > 0) {
    if ((fds[0].revents & POLLIN) != 0) wake_->Clear();
    if (count > 1 && fds[1].revents != 0) connectionReadable_ = true;
  }
  // EINTR: a signal came; the next round picks up its request.
}

void X11Windowing::HandleXEvent(XEvent& event) {
  Display* display = connection_->XDisplay();
  if (display == nullptr) return;
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (TakeScreenChange(event, randrEventBase_)) {
    monitorStale_ = true;
    TellVisiblePartChanged([](const WindowRecord&) { return true; });
    return;
  }
  for (auto& [id, box] : boxes_) {
    if (box->XWindow() != event.xany.window) continue;
    if (box->Handle(event)) CloseMessageBox(id);
    return;
  }
  auto found = handlesByXid_.find(event.xany.window);
  if (found == handlesByXid_.end()) return;
  const HWND handle = found->second;
  WindowRecord* record = Get(handle);
  if (record == nullptr) return;
  if (record->foreign) {
    WatchForeignWindow(*record, event);
    return;
  }
  if (event.type == ConfigureNotify || event.type == ReparentNotify) record->pointerOrigin.reset();
  if (event.type == ButtonPress || event.type == ButtonRelease) {
    const XButtonEvent& button = event.xbutton;
    LearnPointer(*record, {button.x_root, button.y_root}, {button.x, button.y});
  } else if (event.type == MotionNotify) {
    const XMotionEvent& motion = event.xmotion;
    LearnPointer(*record, {motion.x_root, motion.y_root}, {motion.x, motion.y});
  }

  switch (event.type) {
    case Expose:
      // Only the part uncovered: a large face is not sent again whole for a small exposure.
      if (record->face != nullptr) {
        record->face->Put(
            display, record->xid, gc_,
            {event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
      }
      // What was uncovered may be a part the form left out while it could not be seen; the
      // host's place may have changed without a word to us.
      if (event.xexpose.count == 0) {
        if (WindowRecord* parent = Get(record->parent)) parent->screenOrigin.reset();
        events_.Post({handle, kVisiblePartChanged, 0, 0}, MessageOrigin::kInput);
      }
      break;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
      if (!boxes_.empty()) break;  // the open box is modal
      if (std::optional<Message> message = PointerMessage(event, handle))
        events_.Post(*message, MessageOrigin::kInput);
      break;
    case EnterNotify:
    case LeaveNotify:
      if (capture_ == handle && EndsPointerGrab(event, captureSerial_)) {
        capture_ = nullptr;
        events_.Post({handle, WM_CAPTURECHANGED, 0, 0}, MessageOrigin::kInput);
      }
      if (event.type == LeaveNotify && event.xcrossing.detail != NotifyInferior)
        events_.Post({handle, WM_MOUSELEAVE, 0, 0}, MessageOrigin::kInput);
      break;
    case ConfigureNotify:
      // A docked window moves only by the program's own requests.
      if (record->kind != WindowKind::kTopLevel || record->parent != nullptr ||
          event.xconfigure.window != record->xid)
        break;
      if (std::optional<Point> moved = record->place.Configured(
              event.xconfigure.send_event != 0, {event.xconfigure.x, event.xconfigure.y})) {
        record->bounds.left = moved->x;
        record->bounds.top = moved->y;
        events_.Post({handle, WM_MOVE, 0, MakePointLParam(moved->x, moved->y)},
                     MessageOrigin::kInput);
      }
      break;
    case ReparentNotify:
      if (record->parent != nullptr || event.xreparent.window != record->xid) break;
      record->place.Reparented(event.xreparent.parent == connection_->Root(),
                               {event.xreparent.x, event.xreparent.y});
      break;
    case ClientMessage:
      if (event.xclient.message_type == connection_->Atoms().wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == connection_->Atoms().wmDeleteWindow)
        events_.Post({handle, WM_CLOSE, 0, 0});
      break;
    case DestroyNotify:
      // Someone else took the window down (a foreign host that went away takes its children with
      // it): the program is told as for a close request.
      if (event.xdestroywindow.window != record->xid) break;
      handlesByXid_.erase(record->xid);
      record->xid = 0;
      record->face.reset();
      if (capture_ == handle) capture_ = nullptr;
      events_.Post({handle, WM_CLOSE, 0, 0});
      break;
    default:
      break;
  }
}

void X11Windowing::WatchForeignWindow(WindowRecord& window, const XEvent& event) {
  if (event.type == ConfigureNotify && event.xconfigure.window == window.xid) {
    window.bounds = {0, 0, event.xconfigure.width, event.xconfigure.height};
    window.screenOrigin.reset();
    const HWND host = window.handle;
    TellVisiblePartChanged([host](const WindowRecord& other) { return other.parent == host; });
  } else if (event.type == DestroyNotify && event.xdestroywindow.window == window.xid) {
    handlesByXid_.erase(window.xid);
    window.xid = 0;
  }
}

void X11Windowing::LearnPointer(WindowRecord& window, Point screen, Point client) {
  lastCursor_ = screen;
  cursorKnown_ = true;
  window.pointerOrigin = Point{screen.x - client.x, screen.y - client.y};
}

void X11Windowing::PostCloseToTopLevels() {
  bool any = false;
  for (const auto& [key, record] : windows_) {
    if (record.kind != WindowKind::kTopLevel || record.foreign) continue;
    events_.Post({record.handle, WM_CLOSE, 0, 0});
    any = true;
  }
  // With no window to close, the loop itself is asked to end.
  if (!any) events_.Post({nullptr, WM_QUIT, 0, 0});
}

void X11Windowing::OnConnectionLost() {
  // Called inside an Xlib call, perhaps one that a message box is making: what needs taking down
  // waits for GatherInput, and only the queue is touched here.
  lossToClearUp_ = true;
  PostCloseToTopLevels();
}

}  // namespace

std::unique_ptr<Windowing> CreateX11Windowing(std::string* error) {
  std::unique_ptr<X11Connection> connection = X11Connection::Open(error);
  if (connection == nullptr) return nullptr;
  if (connection->XVisual()->c_class != TrueColor) {
    if (error != nullptr)
      *error = "the X display's default visual is not TrueColor, which the faces need";
    return nullptr;
  }
  std::unique_ptr<WakeDescriptor> wake = WakeDescriptor::Create(error);
  if (wake == nullptr) return nullptr;
  return std::make_unique<X11Windowing>(std::move(connection), std::move(wake));
}

}  // namespace quenbrel::platform
