// TControl: a component with a place on the screen. It holds its bounds (left, top, width,
// height in its parent's client coordinates), its visibility and a non-owning reference to its
// parent control, whose children list gives the z-order (later children lie above earlier ones).
//
// A control shows through its parent: changes of a child's bounds or visibility and requests to
// repaint it go up to the parent through two hooks, which the control that actually presents
// pixels (a form) overrides. A control without a parent just keeps its values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "framework/component.h"
#include "platform/geometry.h"

namespace quenbrel {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

enum class TShiftStateItem : std::uint8_t {
  ssShift,
  ssAlt,
  ssCtrl,
  ssLeft,
  ssRight,
  ssMiddle,
  ssDouble
};

// The set of modifier keys and mouse buttons held during a pointer event.
class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShiftStateItem> items) {
    for (TShiftStateItem item : items) Include(item);
  }
  constexpr bool Contains(TShiftStateItem item) const { return (bits_ & Bit(item)) != 0; }
  constexpr void Include(TShiftStateItem item) {
    bits_ = static_cast<std::uint8_t>(bits_ | Bit(item));
  }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;

 private:
  static constexpr std::uint8_t Bit(TShiftStateItem item) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(item));
  }
  std::uint8_t bits_ = 0;
};

class TControl : public TComponent {
 public:
  TControl() = default;
  ~TControl() override;

  std::int32_t Left() const { return bounds_.left; }
  std::int32_t Top() const { return bounds_.top; }
  std::int32_t Width() const { return bounds_.width; }
  std::int32_t Height() const { return bounds_.height; }
  Rect BoundsRect() const { return bounds_; }

  // Each setter returns at once when the value does not change; otherwise it stores the value,
  // runs BoundsChanged and tells the parent (ChildChanged).
  void SetLeft(std::int32_t left);
  void SetTop(std::int32_t top);
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // The parent does not own its children; ownership goes with the component's Owner. Setting a
  // parent puts the control on top of the parent's other children.
  TControl* Parent() const { return parent_; }
  void SetParent(TControl* parent);
  int ControlCount() const { return static_cast<int>(children_.size()); }
  TControl* Controls(int index) const { return children_[static_cast<std::size_t>(index)]; }

  // Shows the control's current look on the screen now. A child asks its parent; the control
  // at the top (a form) does the work in RepaintNow.
  void Repaint();

 protected:
  // After this control's bounds changed (the new values are stored already).
  virtual void BoundsChanged() {}
  // After a child's bounds or visibility changed, or it became a child of this control.
  virtual void ChildChanged(TControl& child);
  // Presents this control's face; a control that presents nothing itself does nothing.
  virtual void RepaintNow() {}

 private:
  void ApplyBounds(Rect bounds);
  void RemoveChild(TControl& child);

  Rect bounds_;
  bool visible_ = true;
  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
};

}  // namespace quenbrel
