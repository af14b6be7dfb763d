// Replaces the global operator new and delete of the platform test program with counting ones over
// malloc/free. Every form the sanitizer runtime also defines is replaced, so new and delete always pair.
#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long allocations = 0;

void* Allocate(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* AllocateOrNull(std::size_t size) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
}  // namespace

namespace testalloc {
long AllocationsOnThisThread() { return allocations; }
}  // namespace testalloc

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
