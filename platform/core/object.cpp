/*
 * Issues and retires the handles behind weak references. Constructing an Object takes a freed slot
 * or appends one; destroying it empties the slot for reuse. Resolve reads the slots through a raw
 * pointer and size, so whatever moves or grows the vector must refresh them.
 */
#include "platform/core/object.h"

#include <vector>

namespace platform {

namespace {
using Slot = ObjectTable::Slot;
struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: the null handle
    std::vector<uint32_t> freeSlots;
    uint32_t live = 0;
};
// Built on first use, so objects constructed during static initialisation can already register.
Table& TheTable() {
    static Table table;
    return table;
}
}  // namespace

ObjectHandle ObjectTable::Register(Object* object) {
    auto& t = TheTable();
    uint32_t index;
    if (!t.freeSlots.empty()) {
        index = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
        slots_ = t.slots.data();
        size_ = static_cast<uint32_t>(t.slots.size());
    }
    t.slots[index].object = object;
    ++t.live;
    return ObjectHandle{index, t.slots[index].generation};
}

void ObjectTable::Unregister(ObjectHandle handle) {
    auto& t = TheTable();
    if (handle.index == 0 || handle.index >= t.slots.size()) return;
    Slot& slot = t.slots[handle.index];
    // A stale or repeated handle stops here, so a slot never enters the free list twice.
    if (slot.generation != handle.generation || !slot.object) return;
    slot.object = nullptr;
    // After handle {5, 1} is retired, slot 5 holds generation 2 and {5, 1} resolves to null.
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    t.freeSlots.push_back(handle.index);
    --t.live;
}

uint32_t ObjectTable::LiveCount() { return TheTable().live; }

size_t ObjectTable::SlotCapacity() { return TheTable().slots.capacity(); }

void ReserveObjectMemory(std::size_t bytes);  // object_memory.cpp

void ObjectTable::ReserveObjectRoom(std::size_t bytes, uint32_t objects) {
    ReserveObjectMemory(bytes);
    auto& t = TheTable();
    // Slots are taken from the free list first, then from the end: room for `objects` past both.
    const size_t wanted = t.slots.size() + objects;
    if (t.slots.capacity() < wanted) {
        t.slots.reserve(wanted);
        // Reserving may move the slots; size_ stays, as only capacity grew.
        slots_ = t.slots.data();
    }
    if (t.freeSlots.capacity() < wanted) t.freeSlots.reserve(wanted);  // never more free than there are
}

Object::Object() : handle_(ObjectTable::Register(this)) {}

// Runs after derived destructors, so the handle still resolves during them.
Object::~Object() { ObjectTable::Unregister(handle_); }

}  // namespace platform
