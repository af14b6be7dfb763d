// Counts heap allocations through operator new, for tests and benchmarks of code that promises not to
// allocate once warm. A program gets the counting operator new by including this header (CMake links
// allocation_count.cpp into every test or bench program that does).
#pragma once

#include <string>

namespace testalloc {

// This thread's allocations: background work elsewhere never shows in it (what a test asserts on).
long AllocationsOnThisThread();
// Every thread's allocations: what a benchmark reports, worker threads included.
long AllocationsInProgram();

// Whether operator new reaches this counter at all: a sanitizer runtime may take the allocation
// functions for itself, and then nothing can be counted.
bool CountingWorks();

// Allocations made on this thread since it was made.
class AllocationWatch {
public:
    AllocationWatch() : start_(AllocationsOnThisThread()) {}
    long Count() const { return AllocationsOnThisThread() - start_; }

private:
    long start_;
};

// While one is alive, every allocation on this thread also keeps its call stack (the first `keep` of
// them), so a test or a benchmark that finds allocations can say where they came from. Report() lists
// the distinct stacks, most frequent first, with function names and source lines where the program
// has them (addr2line, when installed).
class AllocationStacks {
public:
    explicit AllocationStacks(int keep = 512);
    ~AllocationStacks();
    AllocationStacks(const AllocationStacks&) = delete;
    AllocationStacks& operator=(const AllocationStacks&) = delete;
    void Stop();
    long Count() const;
    std::string Report(int stacks = 12, int frames = 14) const;

private:
    void* stacks_;  // the recorder's own storage, made up front
    long count_ = 0;
};

}  // namespace testalloc
