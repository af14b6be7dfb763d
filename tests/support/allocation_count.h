// Counts heap allocations through operator new, for tests and benchmarks of code that promises not to
// allocate once warm. A program gets the counting operator new by including this header (CMake links
// allocation_count.cpp into every test or bench program that does).
#pragma once

namespace testalloc {

// This thread's allocations: background work elsewhere never shows in it (what a test asserts on).
long AllocationsOnThisThread();
// Every thread's allocations: what a benchmark reports, worker threads included.
long AllocationsInProgram();

// Allocations made on this thread since it was made.
class AllocationWatch {
public:
    AllocationWatch() : start_(AllocationsOnThisThread()) {}
    long Count() const { return AllocationsOnThisThread() - start_; }

private:
    long start_;
};

}  // namespace testalloc
