// Replaces the global operator new and delete of the program it is linked into with counting ones over
// malloc/free. Every form the sanitizer runtime also defines is replaced, so new and delete always pair.
#include "support/allocation_count.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

#if __has_include(<execinfo.h>) && __has_include(<dlfcn.h>)
#include <dlfcn.h>
#include <execinfo.h>
#define FLIPCROWD_ALLOC_STACKS 1
#else
#define FLIPCROWD_ALLOC_STACKS 0
#endif

namespace {
// Kept per thread, so counting needs no atomic. Both counters start from constants and are ready
// for allocations made before main.
thread_local long onThisThread = 0;
std::atomic<long> inProgram{0};

// The stack recorder's storage is made before it starts, so recording allocates nothing itself.
constexpr int kFrames = 40;
struct Stack {
    std::array<void*, kFrames> frames{};
    int depth = 0;
    std::size_t size = 0;
};
// Null while nothing records on this thread. It points at storage owned by an AllocationStacks,
// which clears it through Stop before freeing that storage.
thread_local std::vector<Stack>* recording = nullptr;
thread_local long recorded = 0;
thread_local bool inRecorder = false;

// Takes the next slot of the active recorder for the current stack. inRecorder turns away
// allocations made while the flag is set, which would otherwise re-enter this function through
// operator new.
void Record(std::size_t size) {
#if FLIPCROWD_ALLOC_STACKS
    if (!recording || inRecorder) return;
    inRecorder = true;
    const long n = recorded++;
    // With 512 slots, the 513th allocation has n = 512: it is counted, but its stack isn't kept.
    if (n < static_cast<long>(recording->size())) {
        Stack& s = (*recording)[static_cast<std::size_t>(n)];
        s.depth = backtrace(s.frames.data(), kFrames);
        s.size = size;
    }
    inRecorder = false;
#else
    (void)size;
#endif
}

void Count(std::size_t size) {
    ++onThisThread;
    inProgram.fetch_add(1, std::memory_order_relaxed);
    Record(size);
}
// malloc(0) may return null, which would read as out of memory here, so an empty request asks for
// one byte. Counting comes first, so a failed request counts too.
void* Allocate(std::size_t size) {
    Count(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* AllocateOrNull(std::size_t size) noexcept {
    Count(size);
    return std::malloc(size ? size : 1);
}

#if FLIPCROWD_ALLOC_STACKS
// Long template arguments say little in a stack, so a long name loses them.
std::string Shorten(const std::string& function) {
    if (function.size() <= 100) return function;
    std::string shortened;
    int depth = 0;
    // The outermost '<' writes the marker, and depth then hides the text up to its matching '>'.
    // Inside a long name, "map<int, vector<int>>::find" becomes "map<..>::find".
    for (char c : function) {
        if (c == '<' && depth++ == 0) shortened += "<..>";
        else if (c == '>') --depth;
        else if (depth == 0) shortened += c;
    }
    return shortened;
}

// Frames as "function  file:line" (inlined calls under it), through one addr2line run per object file
// for every address at once; the raw address where that finds nothing.
std::map<void*, std::string> Describe(const std::vector<void*>& addresses) {
    std::map<void*, std::string> described;
    std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byObject;
    for (void* address : addresses) {
        char raw[64];
        std::snprintf(raw, sizeof raw, "%p", address);
        // Each address gets an entry at once, since Report looks names up with at(). Better text
        // replaces it below where it is found.
        described[address] = raw;
        Dl_info info{};
        if (!dladdr(address, &info) || !info.dli_fname) continue;
        if (info.dli_sname) described[address] = std::string(info.dli_sname) + " (" + raw + ")";
        // A return address points after the call; one byte back lies inside it.
        byObject[info.dli_fname].push_back(
            {address, reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1});
    }
    for (const auto& [object, list] : byObject) {
        // -a prints each address on a line of its own, which the parsing below uses to tell where
        // one answer ends; -i adds a pair of lines for each inlined caller.
        std::string command = "addr2line -a -C -f -s -i -e '" + object + "'";
        for (const auto& entry : list) {
            char hex[32];
            std::snprintf(hex, sizeof hex, " 0x%zx", static_cast<std::size_t>(entry.second));
            command += hex;
        }
        command += " 2>/dev/null";
        std::vector<std::string> lines;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char* line = nullptr;
            size_t capacity = 0;
            while (getline(&line, &capacity, pipe) > 0) {
                std::string text = line;
                while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
                lines.push_back(text);
            }
            std::free(line);
            pclose(pipe);
        }
        // Each address: its own line ("0x..."), then pairs of function and place, innermost first.
        size_t at = 0;
        // Answers come in the order the addresses were passed, so `list` and `lines` are walked
        // together. If the output ends early, or there is none, the remaining addresses keep the
        // text they had.
        for (const auto& entry : list) {
            while (at < lines.size() && lines[at].rfind("0x", 0) != 0) ++at;
            if (at == lines.size()) break;
            ++at;
            std::string text;
            for (; at + 1 < lines.size() && lines[at].rfind("0x", 0) != 0; at += 2)
                text += (text.empty() ? "" : "\n      (inlined in) ") + Shorten(lines[at]) + "  " + lines[at + 1];
            if (!text.empty() && text.rfind("??", 0) != 0) described[entry.first] = text;
        }
    }
    return described;
}
#endif
}  // namespace

namespace testalloc {
long AllocationsOnThisThread() { return onThisThread; }
long AllocationsInProgram() { return inProgram.load(std::memory_order_relaxed); }

bool CountingWorks() {
    const long before = onThisThread;
    // A volatile pointer keeps the compiler from folding the pair away.
    int* volatile probe = new int(1);
    delete probe;
    return onThisThread != before;
}

// A `keep` below 1 still gets one slot. The slots and the warm-up call come before `recording` is
// set, so neither shows up as a recorded allocation; setting it last starts the recording.
AllocationStacks::AllocationStacks(int keep) : stacks_(new std::vector<Stack>(static_cast<std::size_t>(std::max(keep, 1)))) {
#if FLIPCROWD_ALLOC_STACKS
    void* warm[4];
    backtrace(warm, 4);  // its first call loads the unwinder, which allocates
#endif
    recorded = 0;
    recording = static_cast<std::vector<Stack>*>(stacks_);
}

// Stopping first keeps later allocations from being written into freed slots.
AllocationStacks::~AllocationStacks() {
    Stop();
    delete static_cast<std::vector<Stack>*>(stacks_);
}

void AllocationStacks::Stop() {
    // Already stopped, or another recorder has taken over this thread: the running state isn't
    // ours to clear, and a second Stop keeps the first one's total.
    if (recording != stacks_) return;
    recording = nullptr;
    count_ = recorded;
}

long AllocationStacks::Count() const { return recording == stacks_ ? recorded : count_; }

std::string AllocationStacks::Report(int stacks, int frames) const {
    const long count = Count();
    if (count == 0) return "no allocations recorded\n";
    const auto& kept_stacks = *static_cast<const std::vector<Stack>*>(stacks_);
    // Building the report allocates. The flag keeps that out of the recorder, though
    // AllocationWatch still sees it; the old value is put back at the end.
    const bool wasIn = inRecorder;
    inRecorder = true;
    std::string out;
#if FLIPCROWD_ALLOC_STACKS
    const long kept = std::min<long>(count, static_cast<long>(kept_stacks.size()));
    // Groups by the whole list of return addresses; the value holds how often that stack occurred
    // and its total bytes.
    std::map<std::vector<void*>, std::pair<long, std::size_t>> distinct;
    for (long i = 0; i < kept; ++i) {
        const Stack& s = kept_stacks[static_cast<std::size_t>(i)];
        std::vector<void*> key(s.frames.begin(), s.frames.begin() + s.depth);
        auto& entry = distinct[key];
        ++entry.first;
        entry.second += s.size;
    }
    std::vector<std::pair<std::vector<void*>, std::pair<long, std::size_t>>> sorted(distinct.begin(), distinct.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
    out += std::to_string(count) + " allocations, " + std::to_string(kept) + " stacks kept, " +
           std::to_string(sorted.size()) + " distinct\n";
    std::vector<void*> addresses;
    int listed = 0;
    for (const auto& [key, entry] : sorted) {
        if (listed++ == stacks) break;
        addresses.insert(addresses.end(), key.begin(), key.end());
    }
    // Names are looked up in one call for the listed stacks together, so an object file shared by
    // many frames costs one addr2line run. Both loops stop at the same `stacks`, so at() below
    // finds each frame.
    const std::map<void*, std::string> names = Describe(addresses);
    int shown = 0;
    for (const auto& [key, entry] : sorted) {
        if (shown++ == stacks) break;
        out += std::to_string(entry.first) + " allocation(s), " + std::to_string(entry.second) + " bytes:\n";
        // The recorder's own frames (however the compiler folded them) say nothing.
        int shownFrames = 0;
        for (void* frame : key) {
            const std::string& line = names.at(frame);
            if (line.find("allocation_count.cpp") != std::string::npos) continue;
            // Counted after the recorder's frames are skipped, so those don't use up the limit.
            if (shownFrames++ == frames) break;
            out += "    " + line + "\n";
        }
    }
#else
    (void)kept_stacks;
    (void)frames;
    (void)stacks;
    out += std::to_string(count) + " allocations (no call stacks on this platform)\n";
#endif
    inRecorder = wasIn;
    return out;
}
}  // namespace testalloc

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms are called when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
