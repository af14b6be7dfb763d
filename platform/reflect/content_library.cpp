/*
 * Holds the content root and its generation in one mutex-guarded state and builds file paths from
 * it.
 */
#include "platform/reflect/content_library.h"

#include <mutex>

#include "platform/reflect/content_path.h"

#ifndef FLIPCROWD_CONTENT_DIR
#define FLIPCROWD_CONTENT_DIR "content"
#endif

namespace platform {

namespace {

struct RootState {
    std::mutex mutex;
    std::string path = FLIPCROWD_CONTENT_DIR;
    uint64_t generation = 0;
};

// Built on first use, so static initialisers in other files can call in before this file's own
// have run.
RootState& TheRoot() {
    static RootState root;
    return root;
}

}  // namespace

void ContentLibrary::SetRoot(std::string root) {
    RootState& r = TheRoot();
    std::lock_guard lock(r.mutex);
    r.path = std::move(root);
    // Raised under the same lock as the path, so a caller that sees the new generation cannot then
    // read the old root.
    ++r.generation;
}

std::string ContentLibrary::Root() {
    RootState& r = TheRoot();
    std::lock_guard lock(r.mutex);
    return r.path;
}

uint64_t ContentLibrary::Generation() {
    RootState& r = TheRoot();
    std::lock_guard lock(r.mutex);
    return r.generation;
}

bool ContentLibrary::CheckName(std::string_view kind, std::string_view name, std::string& error) {
    if (ValidContentName(name)) return true;
    error = BadContentNameMessage(kind, name);
    return false;
}

std::string ContentLibrary::File(std::string_view name) { return Root() + "/" + std::string(name); }

}  // namespace platform
