// TForm: a top-level window that shows its image controls. The form keeps its bounds and its
// controls itself; once its window exists it pushes every change of its bounds to the window
// system at once. Changes of its face only mark the part they touch: the face is composed and
// presented once, for what changed, when the message loop goes idle (or at once by PaintNow).
// Pointer input to the window goes to the control under the pointer (or to the one that holds the
// pointer while a button is down), after the window's hit test: where the hit test answers
// HTCAPTION, a press moves the window instead. A hold whose release cannot come (the capture was
// taken away, or a move shows no button down any more) ends as that release would. The wheel is
// heard only where its point lies over the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/colors.h"
#include "framework/control.h"
#include "framework/hover_hint.h"
#include "framework/notify_event.h"
#include "platform/framebuffer.h"
#include "platform/win_types.h"

namespace quenbrel {

// The mouse wheel turned over the form: WheelDelta in units of WHEEL_DELTA per notch, positive
// away from the user (or, for the horizontal wheel, to the right); MousePos the pointer's screen
// position.
using TMouseWheelEvent = std::function<void(TComponent& Sender, TShiftState Shift,
                                            std::int32_t WheelDelta, Point MousePos)>;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Borderless windows only: the client area is the whole window.
  std::int32_t ClientWidth() const { return Width(); }
  std::int32_t ClientHeight() const { return Height(); }
  void SetClientWidth(std::int32_t width) { SetWidth(width); }
  void SetClientHeight(std::int32_t height) { SetHeight(height); }

  // The text shown beside the form once the pointer rests over it (HoverHint); none while empty.
  const std::string& Hint() const;
  void SetHint(std::string hint);
  bool HintShown() const { return hint_ != nullptr && hint_->Shown(); }

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnDestroy;
  TMouseWheelEvent OnMouseWheel;      // WM_MOUSEWHEEL
  TMouseWheelEvent OnMouseWheelHorz;  // WM_MOUSEHWHEEL

  // The window; nullptr until CreateHandle.
  HWND Handle() const { return handle_; }
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Creates the (hidden) window under the class name of the form's class.
  void CreateHandle();
  // Runs OnShow, then makes the window visible.
  void Show();
  void Hide();
  bool Showing() const { return showing_; }

  // The face as it would be presented now.
  Framebuffer ComposeFace() const;
  // Composes and presents what changed since the last presentation, now rather than when the
  // loop goes idle; nothing when nothing changed.
  void PaintNow();
  bool NeedsPaint() const { return dirty_.width > 0 && dirty_.height > 0; }
  // Marks part of the face (client coordinates) to be composed again: a narrower repaint for a
  // drawing whose changed part the caller knows.
  void InvalidateRect(Rect area) { MarkDirty(area); }
  // The screen position of the client area's top left corner.
  Point ClientOrigin() const;
  // A screen position in client coordinates (less the client origin, wrapping as 32-bit values).
  Point ScreenToClient(Point screen) const;
  // The pointer's current position in client coordinates.
  Point CursorClientPos() const;

  // Runs the form's creation event (the form resource is loaded by then); errors in it go to
  // the application's error report.
  void DoCreate();
  // The first half of the form's destruction, run by whoever frees it while the form is still
  // whole: the window is hidden and OnDestroy runs (errors reported, not raised).
  void BeforeDestruction();

  // Delivers a window message as the window system would.
  LRESULT Perform(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // The window class name, that of the form's class ("TForm1" for TForm1).
  virtual std::string_view WindowClassName() const { return "TForm"; }
  // The window procedure: pointer routing, hit test, close. Derived forms handle their own
  // messages first and pass the rest on here.
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default hit test: HTCLIENT inside the window, HTNOWHERE outside.
  LRESULT DefaultHitTest(Point screen) const;

  // After the user moved the window: at the end of a move by the window's own edge (HTCAPTION),
  // and after the window system reported a move the program did not make (WM_MOVE). Left and
  // Top hold the new place by then.
  virtual void MovedByUser() {}

  void BoundsChanged() override;
  void ChildChanged(TControl& child) override;
  void RepaintNow() override;

 private:
  void RealignChildren();
  // Marks part of the face (client coordinates) to be composed again when the loop goes idle.
  void MarkDirty(Rect area);
  void MarkAllDirty() { MarkDirty({0, 0, Width(), Height()}); }
  void ForgetPresentedFace();
  // What was left out while it could not be seen is composed now if it can be.
  void ComposeWhatCameIntoView() { MarkDirty(unseen_); }
  TControl* ControlAt(Point client) const;
  void PointerDown(UINT message, WPARAM keys, Point client);
  void PointerMove(WPARAM keys, Point client);
  void PointerUp(UINT message, WPARAM keys, Point client);
  // The hold (a control's or a window move's) ends without its release: the capture went
  // elsewhere, or the button came up where the window could not see it.
  void EndHold(Point client);
  void EndWindowMove();
  void CallMouseUp(TControl* target, TMouseButton button, TShiftState shift, Point client);
  void Wheel(const TMouseWheelEvent& handler, WPARAM wParam, LPARAM lParam);
  void ReleasePointer();

  std::string caption_;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TColor color_ = clBtnFace;
  HWND handle_ = nullptr;
  bool showing_ = false;
  bool destroying_ = false;
  // Set while bounds learnt from the window system are stored, so they are not pushed back.
  bool adoptingWindowPlace_ = false;

  // The face as last presented, the part of it to compose again, the part left out because it
  // could not be seen (composed once it can), and where each child stood then (so a moved
  // child's old place is redrawn too).
  Framebuffer face_;
  bool facePresented_ = false;
  Rect dirty_;
  Rect unseen_;
  std::vector<std::pair<const TControl*, Rect>> shownBounds_;

  // Pointer state: the control that holds the pointer while a button is down, or the window
  // move in progress after a press where the hit test said HTCAPTION.
  TControl* pointerOwner_ = nullptr;
  TMouseButton heldButton_ = TMouseButton::mbLeft;  // the button of the press that holds it
  bool movingWindow_ = false;
  Point moveStartCursor_;
  Point moveStartPosition_;
  // Made with the first hint, so that a form without one has no timer for it.
  std::unique_ptr<HoverHint> hint_;
};

}  // namespace quenbrel
