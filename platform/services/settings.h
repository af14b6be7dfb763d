// Stored settings: integer values under text keys, kept between runs.
//
// Contract:
// - A SettingsStore reads its file once, in the constructor. After that every read is served from memory,
//   and a write takes effect in memory at once (the next GetInt on any thread sees it).
// - Writing the file: WriteMode::Background hands it to the store's writer thread, which wakes on a change,
//   waits a short moment (kBackgroundCoalesce) so that a burst of changes lands as one write, then writes the
//   latest values; a value is on disk well within a second of being set. WriteMode::Synchronous (builds
//   without threads; web builds always use it) never writes inside SetInt/DeleteAll: the app loop calls
//   FlushIfDirty() after each frame, which writes once if anything changed since the last attempt, so a
//   frame costs at most one file write however many values it sets. In Background mode FlushIfDirty() does
//   nothing (the writer keeps its own time).
//   Flush() blocks until everything set before the call has been written (or the write has failed and was
//   logged). The destructor flushes and stops the writer. fileWriteCount() counts completed file writes.
// - The file is replaced atomically (temp file in the same folder, flushed and synced, renamed over the old
//   one, folder synced), so a crash or kill at any moment leaves either the old or the new complete file.
// - A file that is not a JSON object of 32-bit integers is moved aside to "<file>.corrupt-<UTC time>" (never
//   overwriting an earlier copy), one warning names both files and the fault, and the store starts from the
//   integer entries it could keep (none, if the file did not parse). A missing file is a fresh start, silently.
// - Write failures (read-only folder, full disk) log one error per streak of failures; the values stay in
//   memory and the write is tried again after the next change or at Flush(). Nothing here throws or crashes.
// - Write listeners run on the thread that made the change, after the value is stored, outside any lock.
//   SetInt notifies every time, even when the value does not change. DeleteAll notifies once with the
//   empty key "" and value 0. A listener may add or remove listeners; it must not destroy the store.
// - An empty path makes a memory-only store: same behaviour, no file.
// - `Settings` is the static facade the game calls. The app installs the store it owns (which outlives scene
//   reloads); before that, or after Install(nullptr), a process-wide memory-only store serves the calls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

enum class WriteMode { Background, Synchronous };

class SettingsStore {
public:
    using WriteListener = std::function<void(std::string_view key, int value)>;

    // How long the writer waits after a change for more changes before writing.
    static constexpr std::chrono::milliseconds kBackgroundCoalesce{150};

    explicit SettingsStore(std::filesystem::path file = {}, WriteMode mode = WriteMode::Background);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int GetInt(std::string_view key, int defaultValue) const;
    bool HasKey(std::string_view key) const;
    void SetInt(std::string_view key, int value);
    // Erases every key; written to the file like any other change.
    void DeleteAll();
    void Flush();
    // The once-a-frame write point of Synchronous mode (see above).
    void FlushIfDirty();

    int AddWriteListener(WriteListener listener);
    void RemoveWriteListener(int id);

    const std::filesystem::path& File() const { return file; }
    // The mode actually in use (Background is downgraded where threads are unavailable).
    WriteMode Mode() const { return mode; }
    // File writes that completed since the store was made (for tests and diagnostics).
    uint64_t fileWriteCount() const;
    // A copy of every key and value, sorted by key.
    std::map<std::string, int, std::less<>> Values() const;

private:
    // Returns true when the loaded values differ from the file (a damaged file was set aside).
    bool Load();
    // Schedules the write (when `persist`) and tells the listeners.
    void Changed(bool persist, std::string_view key, int value);
    // Writes the current values if they differ from what is on disk. Serialised by writeMutex.
    void WriteIfDirty();
    bool WriteSnapshot(const std::map<std::string, int, std::less<>>& snapshot, uint64_t version);
    void WriterLoop();

    const std::filesystem::path file;
    WriteMode mode;

    mutable std::mutex mutex;         // guards everything below except the listener list and writeMutex
    std::condition_variable wake;     // writer: a change, a flush request or stop
    std::condition_variable flushed;  // Flush(): the writer finished a round
    std::map<std::string, int, std::less<>> values;
    uint64_t version = 0;         // bumped on every change
    uint64_t handledVersion = 0;  // last version the writer attempted
    uint64_t writtenVersion = 0;  // last version known to be on disk
    uint64_t flushRequested = 0;
    uint64_t flushServed = 0;
    bool stopping = false;
    bool failing = false;  // inside a streak of failed writes (one log per streak)
    uint64_t fileWrites = 0;

    std::mutex writeMutex;  // one file write at a time

    std::mutex listenerMutex;
    std::vector<std::pair<int, std::shared_ptr<WriteListener>>> listeners;
    int nextListenerId = 1;

    std::thread writer;
};

class Settings {
public:
    static int GetInt(std::string_view key, int defaultValue) { return Current().GetInt(key, defaultValue); }
    static bool HasKey(std::string_view key) { return Current().HasKey(key); }
    static void SetInt(std::string_view key, int value) { Current().SetInt(key, value); }
    static void DeleteAll() { Current().DeleteAll(); }
    static void Flush() { Current().Flush(); }
    static void FlushIfDirty() { Current().FlushIfDirty(); }

    // The caller keeps ownership and must Install(nullptr) before destroying the store.
    static void Install(SettingsStore* store);
    static SettingsStore& Current();
};

}  // namespace platform
