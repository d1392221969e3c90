#include <cassert>
#include <vector>

#include "platform/handle.h"

namespace eng {

namespace detail {
HandleSlot* gHandleSlots = nullptr;
std::uint32_t gHandleSlotCount = 0;
}  // namespace detail

namespace {

// Slot 0 is never used, so a zero handle is always null.
struct HandleTable {
  std::vector<detail::HandleSlot> slots{1};
  std::vector<std::uint32_t> freeList;
};

HandleTable& table() {
  static HandleTable t;
  return t;
}

// Called whenever the slots may have moved.
void publish(HandleTable& t) {
  detail::gHandleSlots = t.slots.data();
  detail::gHandleSlotCount = static_cast<std::uint32_t>(t.slots.size());
}

}  // namespace

Object::Object() {
  HandleTable& t = table();
  std::uint32_t index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
    publish(t);
  }
  t.slots[index].object = this;
  handle_ = {index, t.slots[index].generation};
}

Object::~Object() {
  HandleTable& t = table();
  detail::HandleSlot& slot = t.slots[handle_.index];
  assert(slot.object == this);
  slot.object = nullptr;
  ++slot.generation;
  t.freeList.push_back(handle_.index);
}

}  // namespace eng
