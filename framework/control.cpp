#include "framework/control.h"

#include <algorithm>

namespace quenbrel {

TControl::~TControl() {
  // Children usually outlive the parent's TControl part: the owner frees its components in the
  // TComponent destructor, after this one. They must not reach back into a parent that is gone.
  for (TControl* child : children_) child->parent_ = nullptr;
  children_.clear();
  if (parent_ != nullptr) parent_->RemoveChild(*this);
}

void TControl::SetLeft(std::int32_t left) {
  ApplyBounds({left, bounds_.top, bounds_.width, bounds_.height});
}

void TControl::SetTop(std::int32_t top) {
  ApplyBounds({bounds_.left, top, bounds_.width, bounds_.height});
}

void TControl::SetWidth(std::int32_t width) {
  ApplyBounds({bounds_.left, bounds_.top, width, bounds_.height});
}

void TControl::SetHeight(std::int32_t height) {
  ApplyBounds({bounds_.left, bounds_.top, bounds_.width, height});
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) {
  ApplyBounds({left, top, width, height});
}

void TControl::ApplyBounds(Rect bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  BoundsChanged();
  if (parent_ != nullptr) parent_->ChildChanged(*this);
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (parent_ != nullptr) parent_->ChildChanged(*this);
}

void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  if (parent_ != nullptr) parent_->RemoveChild(*this);
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->children_.push_back(this);
    parent_->ChildChanged(*this);
  }
}

void TControl::RemoveChild(TControl& child) {
  children_.erase(std::remove(children_.begin(), children_.end(), &child), children_.end());
}

void TControl::Repaint() {
  if (parent_ != nullptr) {
    parent_->Repaint();
  } else {
    RepaintNow();
  }
}

void TControl::ChildChanged(TControl&) {}

}  // namespace quenbrel
