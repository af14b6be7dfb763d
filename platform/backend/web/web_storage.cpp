#include "platform/backend/web/web_storage.h"

#include <emscripten.h>

#include <utility>

#include "platform/core/log.h"
#include "platform/services/settings.h"

namespace {

std::function<void(bool)>& Ready() {
    static std::function<void(bool)> ready;
    return ready;
}

}  // namespace

// Called by the page once IndexedDB's copy of the folder is loaded (0), or why it could not be.
extern "C" EMSCRIPTEN_KEEPALIVE void flipcrowd_storage_loaded(int failure) {
    static const char* const kWhy[] = {"", "this browser keeps no IndexedDB here",
                                       "the save folder could not be mounted", "IndexedDB could not be read"};
    const bool persistent = failure == 0;
    if (!persistent)
        platform::Log::WarningF("Saves: {}; this page's progress lasts only until it closes",
                                kWhy[failure >= 1 && failure <= 3 ? failure : 3]);
    auto ready = std::move(Ready());
    Ready() = nullptr;
    if (ready) ready(persistent != 0);
}

namespace {

EM_JS(void, JsMount, (const char* folder), {
    const dir = UTF8ToString(folder);
    const state = {dir : dir, mounted : false, busy : false, again : false, count : 0};
    Module.flipcrowdStorage = state;
    const done = (failure, detail) = > {
        if (detail) console.warn("flipcrowd: " + detail);
        _flipcrowd_storage_loaded(failure);
    };
    // Every write goes through here, one at a time; changes made meanwhile get one more write after it.
    Module.flipcrowdSync = () = > {
        if (!state.mounted) return;
        if (state.busy) {
            state.again = true;
            return;
        }
        state.busy = true;
        FS.syncfs(
            false, (err) = > {
                state.busy = false;
                if (err)
                    console.warn("flipcrowd: saving to IndexedDB failed: " + err);
                else
                    state.count++;
                if (state.again) {
                    state.again = false;
                    Module.flipcrowdSync();
                }
            });
    };
    try {
        FS.mkdirTree(dir);
    } catch (e) {
    }
    if (typeof indexedDB == = 'undefined') {
        setTimeout(() = > done(1), 0);
        return;
    }
    try {
        FS.mount(IDBFS, {}, dir);
    } catch (e) {
        setTimeout(() = > done(2, "mounting the save folder: " + e), 0);
        return;
    }
    FS.syncfs(
        true, (err) = > {
            if (err) {
                // Never write back over what could not be read: that would lose the player's progress.
                done(3, "reading IndexedDB: " + err);
                return;
            }
            state.mounted = true;
            if (typeof document != = 'undefined') {
                const flush = () = > Module.flipcrowdSync();
                document.addEventListener(
                    'visibilitychange', () = > {
                        if (document.visibilityState == = 'hidden') flush();
                    });
                window.addEventListener('pagehide', flush);
            }
            done(0);
        });
});

EM_JS(void, JsSync, (), {
    if (Module.flipcrowdSync) Module.flipcrowdSync();
});

EM_JS(int, JsSyncCount, (), { return Module.flipcrowdStorage ? Module.flipcrowdStorage.count : 0; });

uint64_t& SeenWrites() {
    static uint64_t seen = 0;
    return seen;
}

}  // namespace

namespace platform::backend {

void WebStorage::Mount(const std::string& dir, std::function<void(bool)> ready) {
    Ready() = std::move(ready);
    JsMount(dir.c_str());
}

void WebStorage::Sync() { JsSync(); }

void WebStorage::SyncAfterSettingsWrites() {
    const uint64_t writes = Settings::Current().fileWriteCount();
    if (writes == SeenWrites()) return;
    SeenWrites() = writes;
    Sync();
}

int WebStorage::syncCount() { return JsSyncCount(); }

}  // namespace platform::backend
