/// Generation-checked handles. Every GameObject and Component registers in one table; a Ref<T>
/// keeps the slot index and generation, so a reference kept across frames resolves to nullptr
/// once its target has been destroyed, instead of dangling. Main thread only.
#pragma once

#include <cstdint>

namespace eng {

struct Handle {
  std::uint32_t index = 0;  ///< 0 is the null handle
  std::uint32_t generation = 0;
  bool operator==(const Handle&) const = default;
};

/// Base of everything a handle can point at.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Handle handle() const { return handle_; }

  /// The live object behind a handle, or nullptr when it was destroyed.
  static Object* resolve(Handle h);

 private:
  Handle handle_;
};

namespace detail {
struct HandleSlot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
// The table's slots, for resolving inline: every Ref read goes through here. Plain pointers are
// constant-initialised, so a handle resolved before the table exists is simply null.
extern HandleSlot* gHandleSlots;
extern std::uint32_t gHandleSlotCount;
}  // namespace detail

inline Object* Object::resolve(Handle h) {
  if (h.index == 0 || h.index >= detail::gHandleSlotCount) return nullptr;
  const detail::HandleSlot& slot = detail::gHandleSlots[h.index];
  return slot.generation == h.generation ? slot.object : nullptr;
}

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? target->handle() : Handle{}) {}

  T* get() const { return static_cast<T*>(Object::resolve(handle_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return handle_ == other.handle_; }
  /// True when the reference was never set (as opposed to set and then destroyed).
  bool isNull() const { return handle_.index == 0; }
  Handle handle() const { return handle_; }

 private:
  Handle handle_;
};

}  // namespace eng
