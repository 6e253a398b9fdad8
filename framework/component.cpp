#include "framework/component.h"

#include <algorithm>

namespace quenbrel {

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents() {
  // Last created first, each removed from the list before it is freed so that a component that
  // looks at its owner's list while it goes sees only the ones still alive.
  while (!components_.empty()) {
    std::unique_ptr<TComponent> last = std::move(components_.back());
    components_.pop_back();
    Notification(last.get(), TOperation::opRemove);
    last->owner_ = nullptr;
  }
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  TComponent* inserted = component.get();
  inserted->owner_ = this;
  components_.push_back(std::move(component));
  Notification(inserted, TOperation::opInsert);
}

void TComponent::Free() {
  if (owner_ == nullptr) {
    // Nobody holds an unowned component but its creator, who frees it by dropping it.
    return;
  }
  TComponent* owner = owner_;
  auto found =
      std::find_if(owner->components_.begin(), owner->components_.end(),
                   [this](const std::unique_ptr<TComponent>& c) { return c.get() == this; });
  if (found == owner->components_.end()) return;
  std::unique_ptr<TComponent> self = std::move(*found);
  owner->components_.erase(found);
  owner->Notification(this, TOperation::opRemove);
  owner_ = nullptr;
  self.reset();  // last: this object is gone after here
}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace quenbrel
