// Replaces the global operator new and delete of the program it is linked into with counting ones over
// malloc/free. Every form the sanitizer runtime also defines is replaced, so new and delete always pair.
#include "support/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local long onThisThread = 0;
std::atomic<long> inProgram{0};

void Count() {
    ++onThisThread;
    inProgram.fetch_add(1, std::memory_order_relaxed);
}
void* Allocate(std::size_t size) {
    Count();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* AllocateOrNull(std::size_t size) noexcept {
    Count();
    return std::malloc(size ? size : 1);
}
}  // namespace

namespace testalloc {
long AllocationsOnThisThread() { return onThisThread; }
long AllocationsInProgram() { return inProgram.load(std::memory_order_relaxed); }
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
