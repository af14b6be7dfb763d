// The memory of objects and components: a level makes and destroys them in play (a crowd's copies, a
// falling body's parts), so their memory comes from slabs kept for reuse instead of the heap. Sizes go in
// steps of 16 bytes; a size's free blocks are a list threaded through the blocks; new ones are cut from
// 256 KB slabs kept for the life of the program, and a scene that has loaded makes room for its play
// ahead (ObjectTable::ReserveObjectRoom: spare slabs). Blocks above 16 KB go to the heap. Under AddressSanitizer every object goes to the
// heap, so a use after destruction is still caught.
#include <cstddef>
#include <new>

#include "platform/core/object.h"

namespace platform {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 16384;
constexpr std::size_t kSlab = 256 * 1024;
constexpr std::size_t kHeader = 16;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* free[kLargest / kGrain + 1] = {};
    char* cursor = nullptr;
    char* end = nullptr;
    void* slabs = nullptr;
    void* spare = nullptr;  // slabs made ahead, not cut yet, linked the same way
    std::size_t spares = 0;

    void NewSlab() {
        char* slab;
        if (spare) {
            slab = static_cast<char*>(spare);
            spare = *reinterpret_cast<void**>(slab);
            --spares;
        } else {
            slab = static_cast<char*>(::operator new(kSlab));
        }
        *reinterpret_cast<void**>(slab) = slabs;
        slabs = slab;
        cursor = slab + kHeader;
        end = slab + kSlab;
    }
};

thread_local Pool pool;

}  // namespace

void* Object::operator new(std::size_t size) { return AllocateObjectBlock(size); }
void Object::operator delete(void* block, std::size_t size) noexcept { FreeObjectBlock(block, size); }

void* AllocateObjectBlock(std::size_t size) {
    if (!kPooled || size > kLargest) return ::operator new(size);
    const std::size_t grains = (size + kGrain - 1) / kGrain;
    if (FreeBlock* b = pool.free[grains]) {
        pool.free[grains] = b->next;
        return b;
    }
    const std::size_t bytes = grains * kGrain;
    if (static_cast<std::size_t>(pool.end - pool.cursor) < bytes) pool.NewSlab();
    void* block = pool.cursor;
    pool.cursor += bytes;
    return block;
}

void FreeObjectBlock(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (!kPooled || size > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t grains = (size + kGrain - 1) / kGrain;
    auto* b = static_cast<FreeBlock*>(block);
    b->next = pool.free[grains];
    pool.free[grains] = b;
}

void ReserveObjectMemory(std::size_t bytes) {
    if (!kPooled) return;
    const std::size_t room = static_cast<std::size_t>(pool.end - pool.cursor);
    while (room + pool.spares * (kSlab - kHeader) < bytes) {
        void* slab = ::operator new(kSlab);
        *static_cast<void**>(slab) = pool.spare;
        pool.spare = slab;
        ++pool.spares;
    }
}

}  // namespace platform
