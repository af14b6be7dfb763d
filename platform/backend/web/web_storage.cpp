/*
 * Connects the settings store to the page's storage functions. Mount parks its callback in a
 * static until the page reports the result through flipcrowd_storage_loaded, and a second static
 * remembers the write count last synced.
 */
#include "platform/backend/web/web_storage.h"

#include <emscripten.h>

#include <cstdint>
#include <utility>

#include "platform/backend/web/web_js.h"
#include "platform/services/settings.h"

namespace {

std::function<void(bool, const std::string&)>& Ready() {
    static std::function<void(bool, const std::string&)> ready;
    return ready;
}

uint64_t& SeenWrites() {
    static uint64_t seen = 0;
    return seen;
}

}  // namespace

// Called by web_library.js once IndexedDB's copy of the folder is loaded (0), or with why it could not be.
extern "C" EMSCRIPTEN_KEEPALIVE void flipcrowd_storage_loaded(int failure) {
    static const char* const kWhy[] = {"", "this browser keeps no IndexedDB here",
                                       "the save folder could not be mounted", "IndexedDB could not be read"};
    // An unknown code falls back to the last reason, so 7 reads as 3 and the index stays inside
    // the table.
    const std::string why = failure == 0 ? "" : kWhy[failure >= 1 && failure <= 3 ? failure : 3];
    // Moved out and cleared before the call, so it runs once and may itself call Mount without
    // losing the new callback.
    auto ready = std::move(Ready());
    Ready() = nullptr;
    if (ready) ready(failure == 0, why);
}

namespace platform::backend {

void WebStorage::Mount(const std::string& dir, std::function<void(bool, const std::string&)> ready) {
    Ready() = std::move(ready);
    flipcrowd_storage_mount(dir.c_str());
}

void WebStorage::Sync() { flipcrowd_storage_sync(); }

void WebStorage::SyncAfterSettingsWrites() {
    const uint64_t writes = Settings::Current().fileWriteCount();
    // The count starts at 0 here, so writes made before the first call are synced too.
    if (writes == SeenWrites()) return;
    SeenWrites() = writes;
    Sync();
}

}  // namespace platform::backend
