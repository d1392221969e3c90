#include <cassert>
#include <vector>

#include "platform/handle.h"

namespace eng {
namespace {

struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};

// Slot 0 is never used, so a zero handle is always null.
struct HandleTable {
  std::vector<Slot> slots{1};
  std::vector<std::uint32_t> freeList;
};

HandleTable& table() {
  static HandleTable t;
  return t;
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
  }
  t.slots[index].object = this;
  handle_ = {index, t.slots[index].generation};
}

Object::~Object() {
  HandleTable& t = table();
  Slot& slot = t.slots[handle_.index];
  assert(slot.object == this);
  slot.object = nullptr;
  ++slot.generation;
  t.freeList.push_back(handle_.index);
}

Object* Object::resolve(Handle h) {
  if (h.index == 0) return nullptr;
  HandleTable& t = table();
  if (h.index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[h.index];
  return slot.generation == h.generation ? slot.object : nullptr;
}

}  // namespace eng
