/*
 * Plays the part of a window system in memory. The windows sit in a map keyed by their handle's
 * number, zOrder_ holds the living ones in order of creation, and events_ keeps the queued
 * messages and the timers. Calls from the test's side change that state and post the messages a
 * real desktop would send; the program draws them out again with Next or Peek, both through
 * TakeMessage. Time is just the counter now_, which AdvanceToNextTimer alone moves, so a run
 * depends on no real clock. When the queue is empty, Next lets the idle hook act as the user and
 * ends with WM_QUIT once the hook has nothing more to offer.
 */
#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <cctype>

#include "platform/tip_placement.h"
#include "platform/visible_part.h"

namespace quenbrel::platform {
namespace {

// The sizes are compared first because std::equal takes only the start of b and would read past
// its end if a were longer.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values, which a plain char above 127 can have;
           // hence the cast.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Handles are numbered from 1 upwards, so the map runs in order of creation, and a null handle
// gives key 0, which no window has.
std::uintptr_t Key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// Consecutive idle calls that posted nothing before the desktop gives up on the user.
constexpr int kMaxFruitlessIdleCalls = 100000;

}  // namespace

SimDesktop::SimDesktop(Size screen) : screen_(screen) {}

// A destroyed window's record stays in the map and is only hidden from lookup here, so a stale
// handle gives nullptr and its number is never given to another window. The pointer stays valid
// when windows are added, since std::map does not move its nodes.
SimDesktop::Window* SimDesktop::Get(HWND window) {
  auto found = windows_.find(Key(window));
  return found == windows_.end() || found->second.destroyed ? nullptr : &found->second;
}

const SimDesktop::Window* SimDesktop::Get(HWND window) const {
  auto found = windows_.find(Key(window));
  return found == windows_.end() || found->second.destroyed ? nullptr : &found->second;
}

const SimDesktop::Window* SimDesktop::Info(HWND window) const { return Get(window); }

std::vector<const SimDesktop::Window*> SimDesktop::Windows() const {
  std::vector<const Window*> all;
  for (const auto& [key, window] : windows_) {
    if (!window.destroyed) all.push_back(&window);
  }
  return all;
}

// Every kind of window enters zOrder_, but only a top-level one takes the requested bounds; the
// other kinds get an empty rectangle.
HWND SimDesktop::Create(const WindowSpec& request) {
  // The handle is a running number (1, 2, 3) dressed as a pointer; it must never be dereferenced.
  HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(nextHandle_++));
  Window window;
  window.handle = handle;
  window.kind = request.kind;
  window.className = request.className;
  window.title = request.title;
  window.bounds = request.kind == WindowKind::kTopLevel ? request.bounds : Rect{};
  // The application window carries the taskbar entry until it is hidden.
  window.visible = request.kind == WindowKind::kApplication;
  windows_[Key(handle)] = window;
  zOrder_.push_back(handle);
  return handle;
}

// Goes through Create, so foreign windows share the program's handle numbers and stacking order.
// The lookup that follows cannot fail, as the window was made just before.
HWND SimDesktop::AddForeignWindow(std::string className, std::string title, Rect bounds) {
  HWND handle = Create({WindowKind::kTopLevel, std::move(className), std::move(title), bounds});
  Window* window = Get(handle);
  window->foreign = true;
  window->visible = true;
  return handle;
}

// Marks the record instead of erasing it and clears what still refers to the window: capture,
// events, tip and stacking order. Docked children are not destroyed; their parent's handle simply
// no longer resolves. A second call returns at once.
void SimDesktop::Destroy(HWND window) {
  Window* w = Get(window);
  if (w == nullptr) return;
  w->destroyed = true;
  w->visible = false;
  if (capture_ == window) capture_ = nullptr;
  events_.ForgetWindow(window);
  if (tip_ && tip_->owner == window) HideTip();
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), window), zOrder_.end());
}

// Bounds equal to the present ones change nothing and post nothing, so a host that repeats its
// position causes no messages.
void SimDesktop::SetBounds(HWND window, Rect bounds) {
  Window* w = Get(window);
  if (w == nullptr || w->kind != WindowKind::kTopLevel || w->bounds == bounds) return;
  w->bounds = bounds;
  // A window's own move is the program's to know; the windows docked in it are told.
  TellVisiblePartChanged([window](const Window& other) { return other.parent == window; });
}

void SimDesktop::SetScreenSize(Size screen) {
  if (screen == screen_) return;
  screen_ = screen;
  TellVisiblePartChanged([](const Window&) { return true; });
}

// Docking does not change a window's kind, so docked forms are reached too; foreign and destroyed
// windows are left out.
void SimDesktop::TellVisiblePartChanged(const std::function<bool(const Window&)>& which) {
  for (const auto& [key, w] : windows_) {
    if (!w.destroyed && !w.foreign && w.kind == WindowKind::kTopLevel && which(w))
      Post({w.handle, kVisiblePartChanged, 0, 0});
  }
}

// Brings the window, its direct parent's client area and the screen into screen coordinates before
// they are combined. A window without a living parent has the screen as its only limit.
Rect SimDesktop::VisibleRect(HWND window) {
  const Window* w = Get(window);
  if (w == nullptr || w->kind != WindowKind::kTopLevel) return {};
  const Point origin = ClientOrigin(window);
  std::optional<Rect> parentClient;
  if (const Window* parent = Get(w->parent)) {
    const Point parentOrigin = ClientOrigin(w->parent);
    parentClient = Rect{parentOrigin.x, parentOrigin.y, parent->bounds.width, parent->bounds.height};
  }
  return VisiblePartOf({origin.x, origin.y, w->bounds.width, w->bounds.height}, parentClient,
                       {0, 0, screen_.width, screen_.height});
}

void SimDesktop::SetTitle(HWND window, std::string_view title) {
  if (Window* w = Get(window)) w->title = std::string(title);
}

void SimDesktop::Show(HWND window, bool visible) {
  if (Window* w = Get(window)) w->visible = visible;
}

// The class name must match exactly, the title in any case. Docked windows are passed over, so a
// form can no longer be found this way once it has a parent.
HWND SimDesktop::Find(std::string_view className, std::string_view title) {
  // Top-level windows only, in creation order: the first match wins.
  for (HWND handle : zOrder_) {
    const Window* w = Get(handle);
    if (w != nullptr && w->parent == nullptr && w->className == className &&
        EqualIgnoringCase(w->title, title)) {
      return handle;
    }
  }
  return nullptr;
}

// A null parent undocks the window; a parent that is unknown, refuses children or is the child
// itself leaves everything as it was.
bool SimDesktop::SetParent(HWND child, HWND parent) {
  Window* c = Get(child);
  const Window* p = Get(parent);
  if (c == nullptr || (parent != nullptr && (p == nullptr || p->refusesChildren)) ||
      child == parent)
    return false;
  // The bounds keep their numbers but now count from the parent's corner: a window at (300, 200)
  // docked in a host at (100, 50) has its origin at (400, 250) until it is moved.
  c->parent = parent;
  TellVisiblePartChanged([child](const Window& other) { return other.handle == child; });
  return true;
}

void SimDesktop::RefuseChildren(HWND window) {
  if (Window* w = Get(window)) w->refusesChildren = true;
}

// The message needs the old holder's handle, so it is posted before the capture is cleared.
// ReleaseCapture, the program's own way out, posts nothing.
void SimDesktop::LoseCapture() {
  if (capture_ == nullptr) return;
  Post({capture_, WM_CAPTURECHANGED, 0, 0});
  capture_ = nullptr;
}

Size SimDesktop::ClientSize(HWND window) {
  // Borderless windows: the client area is the whole window.
  const Window* w = Get(window);
  return w != nullptr ? Size{w->bounds.width, w->bounds.height} : Size{};
}

// Adds up the offsets from the window through its parents; a destroyed parent ends the walk, as
// Get no longer finds it.
Point SimDesktop::ClientOrigin(HWND window) {
  Point origin;
  // Borderless windows: the client origin is the window's own top left corner.
  for (const Window* w = Get(window); w != nullptr; w = Get(w->parent)) {
    // The addition is done in 64 bits, because the sum of two extreme 32-bit coordinates would
    // overflow.
    origin.x = WrapTo32(std::int64_t{origin.x} + w->bounds.left);
    origin.y = WrapTo32(std::int64_t{origin.y} + w->bounds.top);
    if (w->parent == nullptr) break;
  }
  return origin;
}

void SimDesktop::Present(HWND window, const Framebuffer& face) {
  if (Window* w = Get(window)) {
    w->face = face;
    w->lastPresented = {0, 0, face.width, face.height};
    ++w->presentCount;
  }
}

// Three cases: a face of another size than the stored one is taken whole, a rectangle that is
// empty or reaches outside the face becomes a full Present, and otherwise only the rectangle's
// rows are copied. Each of them counts as one presentation.
void SimDesktop::PresentRect(HWND window, const Framebuffer& face, Rect changed) {
  Window* w = Get(window);
  if (w == nullptr) return;
  // The right and bottom edges are summed in 64 bits, so a left of 2147483647 with a width of 1 is
  // found to be outside instead of overflowing.
  const bool inside = changed.left >= 0 && changed.top >= 0 && changed.width > 0 &&
                      changed.height > 0 &&
                      std::int64_t{changed.left} + changed.width <= face.width &&
                      std::int64_t{changed.top} + changed.height <= face.height;
  if (w->face.width != face.width || w->face.height != face.height) {
    // Taken whole, as a window system keeps the image; only the changed part counts as put.
    w->face = face;
    // A rectangle that does not fit the new face is recorded as empty, so a test can tell it from
    // a proper partial update.
    w->lastPresented = inside ? changed : Rect{};
    ++w->presentCount;
    return;
  }
  if (!inside) {
    Present(window, face);
    return;
  }
  // Only the changed rows' span is copied, as a window system would update only that part.
  for (std::int32_t y = changed.top; y < changed.top + changed.height; ++y) {
    // Pixels lie row after row: with a face 100 wide and a rectangle at left 10, top 2, the first
    // row starts at 2 * 100 + 10 = 210.
    const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(face.width) +
                              static_cast<std::size_t>(changed.left);
    std::copy_n(face.pixels.begin() + static_cast<std::ptrdiff_t>(start), changed.width,
                w->face.pixels.begin() + static_cast<std::ptrdiff_t>(start));
  }
  w->lastPresented = changed;
  ++w->presentCount;
}

bool SimDesktop::TaskbarEntryVisible() const {
  bool applicationShown = false;
  bool formShown = false;
  for (const auto& [key, w] : windows_) {
    if (w.destroyed || w.foreign) continue;
    if (w.kind == WindowKind::kApplication && w.visible) applicationShown = true;
    if (w.kind == WindowKind::kTopLevel && w.visible && w.parent == nullptr) formShown = true;
  }
  return applicationShown && formShown;
}

// A capture wins wherever the pointer is. Otherwise the search runs from the newest window down
// and looks one level into the docked children of the first undocked window that contains the
// point.
HWND SimDesktop::WindowAt(Point screen) const {
  if (capture_ != nullptr) return capture_;
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    const Window* top = Get(*it);
    if (top == nullptr || top->parent != nullptr || !top->visible ||
        top->kind != WindowKind::kTopLevel)
      continue;
    if (!top->bounds.Contains(screen)) continue;
    // Docked children lie above their host; the last docked is topmost.
    Point local{screen.x - top->bounds.left, screen.y - top->bounds.top};
    for (auto child = zOrder_.rbegin(); child != zOrder_.rend(); ++child) {
      const Window* c = Get(*child);
      if (c != nullptr && c->parent == *it && c->visible && !c->foreign &&
          c->bounds.Contains(local))
        return *child;
    }
    // A foreign window covers whatever lies beneath it, so the search ends here with no target and
    // does not go on to the program's windows below.
    return top->foreign ? nullptr : *it;
  }
  return nullptr;
}

// The indices follow the order of the Button enumeration: left, right, middle.
WPARAM SimDesktop::KeyState() const {
  return (buttons_[0] ? MK_LBUTTON : 0) | (buttons_[1] ? MK_RBUTTON : 0) |
         (buttons_[2] ? MK_MBUTTON : 0);
}

// The position is relative to the target's corner and may be negative during a capture: for a
// window at (100, 50), the pointer at (90, 60) is (-10, 10).
void SimDesktop::PostPointer(UINT message, Point screen, WPARAM keys) {
  HWND target = WindowAt(screen);
  if (target == nullptr) return;
  Point origin = ClientOrigin(target);
  Post({target, message, keys, MakePointLParam(screen.x - origin.x, screen.y - origin.y)});
}

// Runs before the input itself is posted, so the old owner hears of the leave first. Clearing
// leaveTracked_ limits it to one leave for each ShowTip.
void SimDesktop::PointerTo(Point screen) {
  cursor_ = screen;
  if (leaveTracked_ == nullptr || WindowAt(screen) == leaveTracked_) return;
  Post({leaveTracked_, WM_MOUSELEAVE, 0, 0});
  leaveTracked_ = nullptr;
}

void SimDesktop::ShowTip(HWND owner, std::string_view text, Rect beside) {
  // Six bytes of text give a tip 6 * 6 + 8 = 44 pixels wide and 16 high.
  const Size size{static_cast<std::int32_t>(text.size()) * kTipCharWidth + 8, kTipHeight};
  const Point at = PlaceTip(size, beside, {0, 0, screen_.width, screen_.height});
  tip_ = Tip{owner, std::string(text), beside, {at.x, at.y, size.width, size.height}};
  leaveTracked_ = owner;
}

// Also ends the leave tracking, so hiding the tip is not followed by a WM_MOUSELEAVE.
void SimDesktop::HideTip() {
  tip_.reset();
  leaveTracked_ = nullptr;
}

void SimDesktop::MovePointer(Point screen) {
  PointerTo(screen);
  PostPointer(WM_MOUSEMOVE, screen, KeyState());
}

void SimDesktop::PressButton(Button button, Point screen) {
  static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  PointerTo(screen);
  // Set before posting, so that the message's key state already includes this button, as on
  // Windows.
  buttons_[static_cast<int>(button)] = true;
  PostPointer(kDown[static_cast<int>(button)], screen, KeyState());
}

void SimDesktop::ReleaseButton(Button button, Point screen) {
  static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  PointerTo(screen);
  // Cleared before posting: when left is released while right is held, the message carries
  // MK_RBUTTON alone.
  buttons_[static_cast<int>(button)] = false;
  PostPointer(kUp[static_cast<int>(button)], screen, KeyState());
}

void SimDesktop::TurnWheel(bool horizontal, int delta, Point screen) {
  PointerTo(screen);
  HWND target = WindowAt(screen);
  if (target == nullptr) return;
  Post({target, static_cast<UINT>(horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL),
        MakeWheelWParam(delta, KeyState()), MakePointLParam(screen.x, screen.y)});
}

// Only records the box and returns at once; waiting is the caller's work. The id is the record's
// position plus one, and records are not removed, so an id stays good and 0 is never one.
int SimDesktop::OpenMessageBox(std::string_view text, std::string_view caption,
                               MessageBoxIcon icon) {
  MessageBoxRecord box;
  box.id = static_cast<int>(boxes_.size()) + 1;
  box.text = std::string(text);
  box.caption = std::string(caption);
  box.icon = icon;
  box.screenAtOpen = screen_;
  boxes_.push_back(box);
  return box.id;
}

bool SimDesktop::MessageBoxOpen(int box) {
  return box >= 1 && box <= static_cast<int>(boxes_.size()) &&
         boxes_[static_cast<std::size_t>(box - 1)].open;
}

// A reason that is already set is kept, but the close messages go out again with each call.
void SimDesktop::SignalTermination() {
  if (endRequest_ == EndRequest::kNone) endRequest_ = EndRequest::kSignal;
  for (const auto& [key, window] : windows_) {
    if (window.kind == WindowKind::kTopLevel && !window.foreign && !window.destroyed)
      Post({window.handle, WM_CLOSE, 0, 0});
  }
}

// Unlike a signal or a session's end, the loss of the display replaces whatever reason was set
// before.
void SimDesktop::LoseDisplay() {
  endRequest_ = EndRequest::kDisplayLost;
  for (const auto& [key, window] : windows_) {
    if (window.kind == WindowKind::kTopLevel && !window.foreign && !window.destroyed)
      Post({window.handle, WM_CLOSE, 0, 0});
  }
}

void SimDesktop::QueryEndSession() {
  if (endRequest_ == EndRequest::kNone) endRequest_ = EndRequest::kSessionEnd;
  for (const auto& [key, window] : windows_) {
    if (window.kind == WindowKind::kUtility && !window.destroyed)
      Post({window.handle, WM_QUERYENDSESSION, 0, 0});
  }
}

void SimDesktop::EndSession(bool ending) {
  // Only a request that the session's end made is withdrawn; a signal or a lost display still
  // stands.
  if (!ending && endRequest_ == EndRequest::kSessionEnd) endRequest_ = EndRequest::kNone;
  for (const auto& [key, window] : windows_) {
    if (window.kind == WindowKind::kTopLevel && !window.foreign && !window.destroyed)
      Post({window.handle, WM_ENDSESSION, static_cast<WPARAM>(ending ? TRUE : FALSE), 0});
  }
}

bool SimDesktop::AnswerMessageBox(int id) {
  if (!MessageBoxOpen(id)) return false;
  boxes_[static_cast<std::size_t>(id - 1)].open = false;
  Post({nullptr, WM_NULL, 0, 0});  // wakes the modal loop that waits for the answer
  return true;
}

// Gives the virtual milliseconds the type of the event core's own clock, so its timer rules work
// on them unchanged: 250 becomes the epoch plus 250 ms.
EventCore::Clock::time_point SimDesktop::Time() const {
  return EventCore::Clock::time_point{} + std::chrono::milliseconds(now_);
}

void SimDesktop::SetTimer(HWND window, UINT_PTR id, UINT intervalMs) {
  events_.SetTimer(window, id, intervalMs, Time());
}

void SimDesktop::KillTimer(HWND window, UINT_PTR id) { events_.KillTimer(window, id); }

bool SimDesktop::TimerActive(HWND window, UINT_PTR id) const {
  return events_.TimerActive(window, id);
}

// With the clock at 100, one timer due at 150 and until at 200, the first call moves to 150 and
// returns true; if nothing else falls due, the next moves to 200 and returns false.
bool SimDesktop::AdvanceToNextTimer(std::uint64_t until) {
  const std::optional<EventCore::Clock::time_point> due = events_.NextDue();
  // The virtual clock starts at the clock's epoch and moves in whole milliseconds, as do the
  // intervals, so every due time is a whole, non-negative count of milliseconds.
  const std::uint64_t dueMs =
      due ? static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(due->time_since_epoch())
                    .count())
          : 0;
  if (!due || dueMs > until) {
    // The maximum keeps the clock from running backwards when until already lies in the past.
    now_ = std::max(now_, until);
    return false;
  }
  now_ = std::max(now_, dueMs);
  events_.QueueDueTicks(Time());
  return true;
}

void SimDesktop::Post(const Message& message) { events_.Post(message); }

bool SimDesktop::TakeMessage(Message& message) {
  std::optional<Message> taken = events_.Take(Time());
  if (!taken) return false;
  message = *taken;
  return true;
}

bool SimDesktop::Peek(Message& message) { return TakeMessage(message); }

Message SimDesktop::Next() {
  Message message;
  // The count bounds a hook that keeps returning true without posting anything; without it such a
  // test would hang here.
  for (int fruitless = 0; fruitless < kMaxFruitlessIdleCalls; ++fruitless) {
    if (TakeMessage(message)) return message;
    if (!idle_ || !idle_()) break;
  }
  // The hook may post a message in the same call in which it returns false, so the queue is looked
  // at once more before WM_QUIT.
  if (TakeMessage(message)) return message;
  return {nullptr, WM_QUIT, 0, 0};
}

}  // namespace quenbrel::platform
