// Counts the heap allocations this thread makes through operator new, for tests of code that promises
// not to allocate once warm. The count is per thread, so background work elsewhere never shows in it.
#pragma once

namespace testalloc {

long AllocationsOnThisThread();

// Allocations made on this thread since it was made.
class AllocationWatch {
public:
    AllocationWatch() : start_(AllocationsOnThisThread()) {}
    long Count() const { return AllocationsOnThisThread() - start_; }

private:
    long start_;
};

}  // namespace testalloc
