// TPersistent and TComponent: the base classes of everything a form holds. A component is owned
// by its owner component, which frees it when it goes; a component can also free itself, which
// removes it from its owner and tells the owner, so that the owner's references to it read empty.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quenbrel {

class TPersistent {
 public:
  virtual ~TPersistent() = default;
};

enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  // A component with an owner is created through CreateComponent, which hands it to the owner.
  TComponent() = default;
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const {
    return components_[static_cast<std::size_t>(index)].get();
  }

  // Takes ownership of a component; the owner frees it when the owner goes.
  void InsertComponent(std::unique_ptr<TComponent> component);

  // Frees this component now. An owned component is removed from its owner, which is notified
  // (opRemove) first; nothing of this object may be touched after the call returns.
  void Free();

 protected:
  // Called on the owner when one of its components is inserted or removed.
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  void DestroyComponents();

  TComponent* owner_ = nullptr;
  std::string name_;
  std::vector<std::unique_ptr<TComponent>> components_;
};

// Creates a component of type T held by owner and returns it; the owner keeps it alive.
template <class T, class... Args>
T& CreateComponent(TComponent& owner, Args&&... args) {
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  T& created = *component;
  owner.InsertComponent(std::move(component));
  return created;
}

}  // namespace quenbrel
