// Object identity and weak references.
//
// Contract:
// - Every GameObject and Component is an Object and gets a handle (slot index + generation) when it is
//   constructed. The handle stays valid until the object is destroyed; then every Ref to it reads null.
//   A slot is reused only with a new generation, so a stale Ref can never reach a newer object.
// - Ref<T> is the only way to hold an object across frames. It is a plain value (8 bytes, no allocation,
//   trivially copyable); Get() costs one bounds check and one compare.
// - Main thread only: handles are issued and resolved on the engine's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace platform {

class Object;

struct ObjectHandle {
    uint32_t index = 0;  // 0 is never issued: the null handle
    uint32_t generation = 0;
    bool operator==(const ObjectHandle&) const = default;
};

// The process-wide table of live objects.
class ObjectTable {
public:
    static ObjectHandle Register(Object* object);
    static void Unregister(ObjectHandle handle);
    // Inline: every Ref read goes through here, thousands of times a frame.
    static Object* Resolve(ObjectHandle handle) {
        if (handle.index == 0 || handle.index >= size_) return nullptr;
        const Slot& slot = slots_[handle.index];
        return slot.generation == handle.generation ? slot.object : nullptr;
    }
    static uint32_t LiveCount();
    // How many slots the table holds room for (those in use, free, and set aside for play).
    static size_t SlotCapacity();
    // Room for the objects play makes, after a scene has loaded: a free stretch of object memory
    // (object_memory.cpp) of at least `bytes` (up to a slab), and table slots for `objects` more.
    static void ReserveObjectRoom(std::size_t bytes, uint32_t objects);

    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };

private:
    // A view of the table's slots, kept by Register whenever they move or grow (constant-initialised,
    // so it reads empty before the first object however the program's statics are ordered).
    static inline const Slot* slots_ = nullptr;
    static inline uint32_t size_ = 0;
};

class Object {
public:
    Object();
    virtual ~Object();
    // Objects and components live in blocks kept for reuse (object_memory.cpp): a copy made in play, once
    // the pool holds as many of its size as were ever alive, costs no heap allocation.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectHandle handle() const { return handle_; }
    // Set when the object has been asked to go away; it is still found until the end of the frame.
    bool IsDestroyPending() const { return destroyPending_; }

private:
    friend class Engine;
    ObjectHandle handle_;
    bool destroyPending_ = false;
};

// Blocks from the objects' memory (object_memory.cpp), for the lists objects keep (their components, a
// transform's children), so a copy made in play allocates nothing for them either.
void* AllocateObjectBlock(std::size_t size);
void FreeObjectBlock(void* block, std::size_t size) noexcept;

template <class T>
struct ObjectAllocator {
    using value_type = T;
    ObjectAllocator() = default;
    template <class U>
    ObjectAllocator(const ObjectAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateObjectBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeObjectBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const ObjectAllocator<U>&) const noexcept {
        return true;
    }
};
template <class T>
using ObjectList = std::vector<T, ObjectAllocator<T>>;

// A weak handle: reads as null once its target has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : ObjectHandle{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return static_cast<T*>(ObjectTable::Resolve(handle_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    // True when the Ref was never set or was reset; false for a set Ref whose target died.
    bool IsUnset() const { return handle_.index == 0; }
    ObjectHandle handle() const { return handle_; }
    void Reset() { handle_ = {}; }

private:
    ObjectHandle handle_;
};

}  // namespace platform
