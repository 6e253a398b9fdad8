/*
 * Runs one top-level window: routes its messages to the image controls and keeps its face painted.
 * CreateHandle registers a callback that brings messages into WndProc, which hands pointer input
 * to PointerDown, PointerMove and PointerUp; these share the hold kept in pointerOwner_ and
 * movingWindow_, which ReleasePointer ends. Changes of the face gather in dirty_ through
 * MarkDirty, which queues PaintNow as idle work; PaintNow composes what can be seen and keeps the
 * rest in unseen_. BeforeDestruction has to run before the destructor, which raises no OnDestroy
 * itself.
 */
#include "framework/form.h"

#include "framework/application.h"
#include "framework/face.h"
#include "framework/image.h"
#include "framework/message_loop.h"
#include "framework/window_system.h"
#include "platform/visible_part.h"

namespace quenbrel {
namespace {

// Called from the catch blocks around the events; without an application object the error is
// dropped.
void Report(const std::exception& error) {
  if (Application != nullptr) Application->ShowException(error);
}

// Whatever is not a right or middle message counts as left, so callers may pass button messages
// only.
TMouseButton ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return TMouseButton::mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}

// Carries over the three button bits alone; other bits, such as MK_CONTROL, are ignored.
TShiftState ShiftOf(WPARAM keys) {
  TShiftState shift;
  if (keys & MK_LBUTTON) shift.Include(TShiftStateItem::ssLeft);
  if (keys & MK_RBUTTON) shift.Include(TShiftStateItem::ssRight);
  if (keys & MK_MBUTTON) shift.Include(TShiftStateItem::ssMiddle);
  return shift;
}

constexpr WPARAM kAnyButton = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;

}  // namespace

TForm::TForm() = default;

TForm::~TForm() {
  // The hint was built with a reference to this form, so it goes while the form's members still
  // exist.
  hint_.reset();
  // Queued idle work captures this and must not run once the form is gone.
  if (MessageLoop* loop = CurrentMessageLoop()) loop->CancelIdleWork(this);
  if (handle_ != nullptr) {
    if (MessageLoop* loop = CurrentMessageLoop()) {
      // Unregistered before Destroy, so that messages sent by the destruction do not come back
      // into a form being torn down.
      loop->Unregister(handle_);
      loop->Windowing().Destroy(handle_);
    }
  }
}

void TForm::SetCaption(std::string caption) { caption_ = std::move(caption); }

const std::string& TForm::Hint() const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::string kNone;
  return hint_ != nullptr ? hint_->Text() : kNone;
}

void TForm::SetHint(std::string hint) {
  if (hint_ == nullptr) {
    // An empty text makes no HoverHint; once one exists, an empty text is passed on to it and the
    // object stays.
    if (hint.empty()) return;
    hint_ = std::make_unique<HoverHint>(*this);
  }
  hint_->SetText(std::move(hint));
}

void TForm::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  MarkAllDirty();
}

void TForm::CreateHandle() {
  MessageLoop* loop = CurrentMessageLoop();
  // A second call does nothing, and without a message loop handle_ stays null, which the other
  // methods check for.
  if (handle_ != nullptr || loop == nullptr) return;
  handle_ = loop->Windowing().Create(
      {platform::WindowKind::kTopLevel, std::string(WindowClassName()), caption_, BoundsRect()});
  loop->Register(handle_, [this](UINT message, WPARAM wParam, LPARAM lParam) {
    return WndProc(message, wParam, lParam);
  });
  // The new window has been given no face yet; this makes the next PaintNow a fresh one and, with
  // handle_ now set, can queue it.
  ForgetPresentedFace();
}

void TForm::DoCreate() {
  if (!OnCreate) return;
  try {
    OnCreate(*this);
  } catch (const std::exception& error) {
    Report(error);
  }
}

void TForm::Show() {
  if (showing_) return;
  CreateHandle();
  // Runs before the first paint below, so what the handler changes is already in the face when the
  // window appears.
  if (OnShow) {
    try {
      OnShow(*this);
    } catch (const std::exception& error) {
      Report(error);
    }
  }
  showing_ = true;
  PaintNow();  // the window appears with its face
  if (platform::Windowing* windowing = WindowSystem(); windowing != nullptr && handle_ != nullptr)
    windowing->Show(handle_, true);
}

void TForm::Hide() {
  if (!showing_) return;
  showing_ = false;
  if (hint_ != nullptr) hint_->Cancel();
  if (platform::Windowing* windowing = WindowSystem(); windowing != nullptr && handle_ != nullptr)
    windowing->Show(handle_, false);
}

void TForm::BeforeDestruction() {
  if (destroying_) return;
  // Set before the rest: from here MarkDirty and PaintNow return at once, so neither Hide nor
  // OnDestroy can queue idle work again after it is cancelled below.
  destroying_ = true;
  if (MessageLoop* loop = CurrentMessageLoop()) loop->CancelIdleWork(this);
  // Drops a hold without a mouse-up call to the control.
  ReleasePointer();
  Hide();
  if (!OnDestroy) return;
  try {
    OnDestroy(*this);
  } catch (const std::exception& error) {
    Report(error);
  }
}

// The qualified name is needed, since the member hides the free function of the same name.
Framebuffer TForm::ComposeFace() const { return quenbrel::ComposeFace(*this, color_); }

Point TForm::ClientOrigin() const {
  platform::Windowing* windowing = WindowSystem();
  if (windowing == nullptr || handle_ == nullptr) return {Left(), Top()};
  return windowing->ClientOrigin(handle_);
}

Point TForm::ScreenToClient(Point screen) const {
  // The subtraction is done in 64 bits because it can leave the 32-bit range: 2147483647 less -1
  // is 2147483648, which wraps to -2147483648.
  const Point origin = ClientOrigin();
  return {WrapTo32(std::int64_t{screen.x} - origin.x), WrapTo32(std::int64_t{screen.y} - origin.y)};
}

Point TForm::CursorClientPos() const {
  platform::Windowing* windowing = WindowSystem();
  return windowing != nullptr ? ScreenToClient(windowing->CursorPos()) : Point{};
}

void TForm::BoundsChanged() {
  RealignChildren();
  if (platform::Windowing* windowing = WindowSystem();
      windowing != nullptr && handle_ != nullptr && !adoptingWindowPlace_)
    windowing->SetBounds(handle_, BoundsRect());
  // A move alone leaves the face as it is, but may bring what was left out into view.
  if (FaceSizeFor(Width(), Height()) != Size{face_.width, face_.height}) {
    MarkAllDirty();
  } else {
    // With nothing left out, unseen_ is empty and MarkDirty ignores it, so a plain move queues no
    // paint.
    ComposeWhatCameIntoView();
  }
}

// Marks where the child stood at the last paint and where it stands now: moved from {0, 0, 20, 20}
// to {30, 0, 20, 20}, it makes an empty dirty_ {0, 0, 50, 20}. The stored pointers are only
// compared, never followed.
void TForm::ChildChanged(TControl& child) {
  for (const auto& [shown, bounds] : shownBounds_) {
    if (shown == &child) MarkDirty(bounds);
  }
  MarkDirty(child.BoundsRect());
}

// Only marks the face; the painting itself waits for the idle loop or a call of PaintNow.
void TForm::RepaintNow() { MarkAllDirty(); }

void TForm::MarkDirty(Rect area) {
  if (area.width <= 0 || area.height <= 0 || destroying_) return;
  // Gathered even without a window; no work is queued then, and Show paints directly once there is
  // one.
  dirty_ = UnionOf(dirty_, area);
  if (MessageLoop* loop = CurrentMessageLoop(); loop != nullptr && handle_ != nullptr)
    loop->QueueIdleWork(this, [this] { PaintNow(); });
}

void TForm::ForgetPresentedFace() {
  facePresented_ = false;
  MarkAllDirty();
}

void TForm::PaintNow() {
  platform::Windowing* windowing = WindowSystem();
  if (windowing == nullptr || handle_ == nullptr || destroying_) return;
  if (MessageLoop* loop = CurrentMessageLoop()) loop->CancelIdleWork(this);
  // Taken and cleared before composing, so that anything marked from here on is kept for the next
  // paint.
  const Rect dirty = dirty_;
  dirty_ = {};
  shownBounds_.clear();
  for (int i = 0; i < ControlCount(); ++i)
    shownBounds_.emplace_back(Controls(i), Controls(i)->BoundsRect());
  const Size size = FaceSizeFor(Width(), Height());
  const Rect whole{0, 0, size.width, size.height};
  // A changed size needs a new buffer just as a first presentation does; either way the whole face
  // is wanted.
  const bool fresh = !facePresented_ || size != Size{face_.width, face_.height};
  if (fresh) {
    // Only the form's colour until composed; the window system takes it whole.
    face_ = Framebuffer(size.width, size.height, ColorToPixel(color_));
    facePresented_ = true;
    unseen_ = {};
  }
  const Rect wanted = fresh ? whole : IntersectionOf(dirty, whole);
  const Rect visible = IntersectionOf(windowing->VisibleRect(handle_), whole);
  const Rect area = IntersectionOf(wanted, visible);
  // With a face of 100 by 100, {0, 0, 60, 100} visible, {0, 0, 100, 20} wanted and unseen_ empty,
  // area is {0, 0, 60, 20} and unseen_ becomes {60, 0, 40, 20}. Once that part comes into view it
  // is marked dirty, composed and taken out of unseen_.
  unseen_ = UnionOf(PartOutside(unseen_, area), PartOutside(wanted, visible));
  const Rect changed = RecomposeArea(face_, *this, color_, area);
  // A fresh face is put wherever it is seen; a kept one only where it changed.
  const Rect put = fresh ? area : changed;
  // A fresh face is handed over even when put is empty; a kept one in which nothing changed costs
  // no call.
  if (fresh || (put.width > 0 && put.height > 0)) windowing->PresentRect(handle_, face_, put);
}

void TForm::RealignChildren() {
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* image = dynamic_cast<TImage*>(Controls(i));
        image != nullptr && image->Align() == TAlign::alClient)
      image->SetBounds(0, 0, ClientWidth(), ClientHeight());
  }
}

TControl* TForm::ControlAt(Point client) const {
  // Searched from the last control to the first, so where controls overlap the later one gets the
  // pointer.
  for (int i = ControlCount() - 1; i >= 0; --i) {
    TControl* control = Controls(i);
    if (control->Visible() && control->BoundsRect().Contains(client)) return control;
  }
  return nullptr;
}

LRESULT TForm::DefaultHitTest(Point screen) const {
  Point origin = ClientOrigin();
  Rect window{origin.x, origin.y, Width(), Height()};
  return window.Contains(screen) ? HTCLIENT : HTNOWHERE;
}

LRESULT TForm::Perform(UINT message, WPARAM wParam, LPARAM lParam) {
  return WndProc(message, wParam, lParam);
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // What the point means depends on the message: client coordinates for buttons and moves, screen
  // coordinates for the hit test, the new position for WM_MOVE. WM_CAPTURECHANGED carries no
  // point, so its case asks for the cursor instead.
  Point client{PointLParamX(lParam), PointLParamY(lParam)};
  switch (message) {
    case WM_NCHITTEST:
      return DefaultHitTest(client);  // lParam carries screen coordinates here
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (hint_ != nullptr) hint_->PointerPressed();
      PointerDown(message, wParam, client);
      return 0;
    case WM_MOUSEMOVE:
      PointerMove(wParam, client);
      if (hint_ != nullptr) {
        const Point origin = ClientOrigin();
        hint_->PointerMoved({WrapTo32(std::int64_t{origin.x} + client.x),
                             WrapTo32(std::int64_t{origin.y} + client.y)},
                            (wParam & kAnyButton) != 0);
      }
      return 0;
    case WM_MOUSELEAVE:
      if (hint_ != nullptr) hint_->PointerLeft();
      return 0;
    case WM_CAPTURECHANGED:  // lParam: the window that took the capture
    case WM_CANCELMODE:
      EndHold(CursorClientPos());
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      PointerUp(message, wParam, client);
      return 0;
    case WM_MOUSEWHEEL:
      Wheel(OnMouseWheel, wParam, lParam);
      return 0;
    case WM_MOUSEHWHEEL:
      Wheel(OnMouseWheelHorz, wParam, lParam);
      return 0;
    case platform::kVisiblePartChanged:
      ComposeWhatCameIntoView();
      return 0;
    case WM_MOVE:
      if (hint_ != nullptr) hint_->Cancel();
      if (movingWindow_ || destroying_) return 0;  // our own move is learnt when it ends
      // Keeps BoundsChanged from sending the place just reported back to the window system.
      adoptingWindowPlace_ = true;
      SetBounds(client.x, client.y, Width(), Height());
      adoptingWindowPlace_ = false;
      MovedByUser();
      return 0;
    case WM_ENDSESSION:
      // The session ends, and the system may end the process as soon as this returns: the exit
      // work of the form (hiding it, OnDestroy) runs now; later destruction does not repeat it.
      if (wParam != FALSE) {
        if (Application != nullptr) {
          Application->RunExitWorkOf(*this);
        } else {
          BeforeDestruction();
        }
        if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
      }
      return 0;
    case WM_CLOSE:
      // Closing only hides the form; it is not freed here, and the application ends only if this
      // is the main form.
      Hide();
      if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
      return 0;
    default:
      return 0;
  }
}

void TForm::PointerDown(UINT message, WPARAM keys, Point client) {
  platform::Windowing* windowing = WindowSystem();
  if (windowing == nullptr) return;
  // Only the first press is hit-tested; a further button during a hold belongs to the control that
  // has it.
  if (!movingWindow_ && pointerOwner_ == nullptr) {
    Point origin = ClientOrigin();
    Point screen{WrapTo32(std::int64_t{origin.x} + client.x),
                 WrapTo32(std::int64_t{origin.y} + client.y)};
    // The hit test goes through the window procedure, where a derived form may answer it.
    if (WndProc(WM_NCHITTEST, 0, MakePointLParam(screen.x, screen.y)) == HTCAPTION) {
      movingWindow_ = true;
      // From where the press was: the pointer may have moved on before the press's turn came.
      moveStartCursor_ = screen;
      moveStartPosition_ = {Left(), Top()};
      windowing->SetCapture(handle_);
      return;
    }
  }
  if (movingWindow_) return;
  TControl* target = pointerOwner_ != nullptr ? pointerOwner_ : ControlAt(client);
  if (target == nullptr) return;
  // Every button holds the pointer, so that its release reaches the control wherever it happens.
  pointerOwner_ = target;
  // The latest press wins; EndHold reports this button if no release arrives.
  heldButton_ = ButtonOf(message);
  windowing->SetCapture(handle_);
  if (auto* image = dynamic_cast<TImage*>(target); image != nullptr && image->OnMouseDown) {
    // Called through a copy, since the handler may reassign the event while it runs.
    TMouseEvent handler = image->OnMouseDown;
    handler(*image, ButtonOf(message), ShiftOf(keys), client.x - image->Left(),
            client.y - image->Top());
  }
}

void TForm::PointerMove(WPARAM keys, Point client) {
  platform::Windowing* windowing = WindowSystem();
  if (windowing == nullptr) return;
  // No button is down any more, yet no release came: the hold ends, and this is a plain move.
  if ((keys & kAnyButton) == 0) EndHold(client);
  if (movingWindow_) {
    // The screen position is used because client coordinates shift with the window being moved.
    // Started at (100, 100) by a press at (130, 110), a cursor at (180, 90) puts the window at
    // (150, 80).
    Point cursor = windowing->CursorPos();
    SetBounds(WrapTo32(std::int64_t{moveStartPosition_.x} + cursor.x - moveStartCursor_.x),
              WrapTo32(std::int64_t{moveStartPosition_.y} + cursor.y - moveStartCursor_.y), Width(),
              Height());
    return;
  }
  TControl* target = pointerOwner_ != nullptr ? pointerOwner_ : ControlAt(client);
  if (auto* image = dynamic_cast<TImage*>(target); image != nullptr && image->OnMouseMove) {
    TMouseMoveEvent handler = image->OnMouseMove;
    handler(*image, ShiftOf(keys), client.x - image->Left(), client.y - image->Top());
  }
}

void TForm::PointerUp(UINT message, WPARAM keys, Point client) {
  // A release message lists the buttons still down: with left and right held, letting go of right
  // leaves MK_LBUTTON set, so the hold goes on while the control still hears of the right button.
  const bool lastButton = (keys & kAnyButton) == 0;
  if (movingWindow_) {
    if (lastButton) EndWindowMove();
    return;
  }
  // Read before ReleasePointer clears the owner.
  TControl* target = pointerOwner_ != nullptr ? pointerOwner_ : ControlAt(client);
  if (lastButton) ReleasePointer();
  CallMouseUp(target, ButtonOf(message), ShiftOf(keys), client);
}

void TForm::EndHold(Point client) {
  if (movingWindow_) {
    EndWindowMove();
    return;
  }
  if (pointerOwner_ == nullptr) return;
  TControl* target = pointerOwner_;
  ReleasePointer();
  // One mouse-up with an empty shift state, however many buttons were down.
  CallMouseUp(target, heldButton_, TShiftState{}, client);
}

void TForm::EndWindowMove() {
  // Ends the move first, so that movingWindow_ is already false when an override of MovedByUser
  // runs.
  ReleasePointer();
  MovedByUser();
}

void TForm::CallMouseUp(TControl* target, TMouseButton button, TShiftState shift, Point client) {
  // A null target, from a release over no control, fails the cast and is ignored.
  if (auto* image = dynamic_cast<TImage*>(target); image != nullptr && image->OnMouseUp) {
    TMouseEvent handler = image->OnMouseUp;
    handler(*image, button, shift, client.x - image->Left(), client.y - image->Top());
  }
}

void TForm::Wheel(const TMouseWheelEvent& handler, WPARAM wParam, LPARAM lParam) {
  // A wheel turned while the window is carried along or going away changes nothing.
  if (!handler || movingWindow_ || destroying_) return;
  const Point at{PointLParamX(lParam), PointLParamY(lParam)};
  // Some systems send the wheel to the focus window wherever the pointer is: it is the window's
  // only where it turns over the window.
  if (DefaultHitTest(at) != HTCLIENT) return;
  // The high word is a signed count: 0xFF88 is 65416 unsigned and -120 here, one notch towards the
  // user.
  const auto delta = static_cast<std::int16_t>(
      static_cast<std::uint16_t>((static_cast<std::uint64_t>(wParam) >> 16) & 0xFFFF));
  TMouseWheelEvent call = handler;  // the handler may reassign the event
  call(*this, ShiftOf(wParam & 0xFFFF), delta, at);
}

void TForm::ReleasePointer() {
  // The state is cleared before the capture is released, because releasing it brings
  // WM_CAPTURECHANGED and so EndHold, which must find no hold; otherwise the control would get a
  // second mouse-up.
  const bool held = movingWindow_ || pointerOwner_ != nullptr;
  movingWindow_ = false;
  pointerOwner_ = nullptr;
  if (held) {
    if (platform::Windowing* windowing = WindowSystem()) windowing->ReleaseCapture();
  }
}

}  // namespace quenbrel
