// Where a top-level X window really stands, learnt from its ConfigureNotify and ReparentNotify
// events, and which of its moves the program did not make itself (a window manager's move: an
// Alt+drag, a move by a taskbar or a pager, a placement at map time).
//
// The place is that of the window's frame when a window manager has reparented it into one (the
// point a program's own move puts there, by the north-west gravity of ICCCM), else the window's
// own top-left corner on the root. A manager reports the moves of its frame with synthetic
// ConfigureNotify events in root coordinates of the window itself, whose offset inside the frame
// comes with the reparenting and with the real ConfigureNotify events the frame's resizes make.
#pragma once

#include <deque>
#include <optional>

#include "platform/geometry.h"

namespace quenbrel::platform {

class WindowPlaceTracker {
 public:
  explicit WindowPlaceTracker(Point created = {}) : current_(created) {}

  // The program asked for this place (at creation, at each move of its own).
  void Requested(Point place);
  // The window got a new parent: the root, or a window manager's frame at offset inside it.
  void Reparented(bool toRoot, Point offsetInParent);
  // A ConfigureNotify: synthetic (from the manager: the window's root coordinates) or real (in
  // its parent's coordinates). Returns the new place when the window stands somewhere the
  // program did not put it, once per such place.
  std::optional<Point> Configured(bool synthetic, Point position);

  Point Current() const { return current_; }

 private:
  // Places asked for and not yet seen: their events may still arrive, in order, after a later
  // request, and are no move of the user's.
  std::deque<Point> requested_;
  Point current_;
  bool inFrame_ = false;
  Point frameOffset_;
};

}  // namespace quenbrel::platform
