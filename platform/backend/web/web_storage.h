// WebStorage: the data folder (settings.json, analytics.jsonl) kept in the browser's IndexedDB, so what
// the game stored is there the next time the page opens, also after the tab was closed.
//
// Contract:
// - Mount(dir, ready) makes `dir` an IDBFS folder (IndexedDB database named after it) and loads what
//   IndexedDB holds into it; `ready(true, "")` runs once that is done, so the game reads its settings only
//   after they are there. Without IndexedDB (some private windows) or when loading fails, `dir` stays an
//   ordinary in-memory folder, nothing is ever written back over what IndexedDB holds, and
//   `ready(false, why)` runs: the game plays, its progress lasts as long as the page (the caller tells the
//   player once its log reaches them). `ready` always runs later, from the browser's event loop, never
//   inside Mount.
// - Sync() writes the folder's changes to IndexedDB. Calls while a write is under way are gathered into
//   one more write after it, so every change is written and two never race. The page also syncs when
//   it is hidden (switched away from, closed on a phone).
// - SyncAfterSettingsWrites() is the once-a-frame hook: it syncs when the settings store has written
//   its file since the last call, which is at most once a frame (the web store writes at EndFrame).
// - Module.flipcrowdStorage.count, on the page, counts finished writes to IndexedDB (tests/web/ reads it).
// Main thread only.
#pragma once

#include <functional>
#include <string>

namespace platform::backend {

class WebStorage {
public:
    static void Mount(const std::string& dir, std::function<void(bool persistent, const std::string& why)> ready);
    static void Sync();
    static void SyncAfterSettingsWrites();
};

}  // namespace platform::backend
