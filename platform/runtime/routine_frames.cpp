// The pool of routine frames: a routine is started per event (a drop's despawn, a knock-back, a coin's
// flight), so its frame is taken from blocks kept for reuse instead of the heap. Frames are grouped by
// size in steps of 64 bytes; a size's free frames are a list threaded through the frames themselves,
// and new ones are cut from 64 KB slabs that are kept for the life of the program. Frames above 4 KB
// (none of the game's) go to the heap. Under AddressSanitizer every frame goes to the heap, so a frame
// used after its routine ended is still caught.
#include <cstddef>
#include <new>

#include "platform/core/coroutine.h"

namespace platform::detail {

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

constexpr std::size_t kGrain = 64;
constexpr std::size_t kLargest = 4096;
constexpr std::size_t kSlab = 64 * 1024;
constexpr std::size_t kHeader = 16;  // the link to the previous slab, keeping frames 16-byte aligned

struct FreeFrame {
    FreeFrame* next;
};

struct Pool {
    FreeFrame* free[kLargest / kGrain + 1] = {};
    char* cursor = nullptr;
    char* end = nullptr;
    void* slabs = nullptr;  // the newest slab; each starts with a link to the one before

    void NewSlab() {
        char* slab = static_cast<char*>(::operator new(kSlab));
        *reinterpret_cast<void**>(slab) = slabs;
        slabs = slab;
        cursor = slab + kHeader;
        end = slab + kSlab;
    }
};

thread_local Pool pool;

}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
    if (!kPooled || size > kLargest) return ::operator new(size);
    const std::size_t grains = (size + kGrain - 1) / kGrain;
    if (FreeFrame* f = pool.free[grains]) {
        pool.free[grains] = f->next;
        return f;
    }
    const std::size_t bytes = grains * kGrain;
    if (static_cast<std::size_t>(pool.end - pool.cursor) < bytes) pool.NewSlab();
    void* frame = pool.cursor;
    pool.cursor += bytes;
    return frame;
}

void FreeRoutineFrame(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    if (!kPooled || size > kLargest) {
        ::operator delete(frame);
        return;
    }
    const std::size_t grains = (size + kGrain - 1) / kGrain;
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = pool.free[grains];
    pool.free[grains] = f;
}

void ReserveRoutineFrames() {
    if (kPooled && !pool.slabs) pool.NewSlab();
}

}  // namespace platform::detail
