// Stored settings: integer values under text keys, kept between runs.
//
// Contract:
// - A SettingsStore reads its file once, in the constructor. After that every read is served from memory,
//   and a write takes effect in memory at once (the next GetInt on any thread sees it).
// - Writing the file: WriteMode::Background hands it to the store's writer thread, which wakes on a change,
//   waits a short moment (kBackgroundCoalesce) so that a burst of changes lands as one write, then writes the
//   latest values; a value is on disk well within a second of being set. That suits code without a frame
//   loop (tools, tests); inside one it may catch a frame half done (a price paid, its level not yet stored).
//   WriteMode::FrameEnds is for the app loop, which calls EndFrame() after each frame: EndFrame() publishes
//   the values as the frame left them, and the writer thread (same coalescing, same delay) writes only
//   published values, so the file always holds the state at the end of some frame.
//   WriteMode::Synchronous (builds without threads; web builds always use it, and FrameEnds turns into it
//   there) never writes inside SetInt/DeleteAll: EndFrame() writes once if anything changed since the last
//   attempt, so a frame costs at most one file write however many values it sets, and again only frame
//   ends reach the file. In Background mode EndFrame() does nothing (the writer keeps its own time).
//   Flush() blocks until everything set before the call has been written (or the write has failed and was
//   logged), in every mode: called inside a frame, it writes the values as they stand. The destructor
//   flushes and stops the writer. fileWriteCount() counts completed file writes.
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

enum class WriteMode { Background, FrameEnds, Synchronous };

class SettingsStore {
public:
    using ValueMap = std::map<std::string, int, std::less<>>;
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
    // The app loop's once-a-frame point (see above): the values now are the frame's end state.
    void EndFrame();
    // Tests: runs on the writer thread each time it has woken to write, just before it takes the values.
    void OnWriterWake(std::function<void()> hook);

    int AddWriteListener(WriteListener listener);
    void RemoveWriteListener(int id);

    const std::filesystem::path& File() const { return file; }
    // The mode actually in use (Background is downgraded where threads are unavailable).
    WriteMode Mode() const { return mode; }
    // File writes that completed since the store was made (for tests and diagnostics).
    uint64_t fileWriteCount() const;
    // A copy of every key and value, sorted by key.
    ValueMap Values() const;

private:
    // Returns true when the loaded values differ from the file (a damaged file was set aside).
    bool Load();
    // Schedules the write (when `persist`) and tells the listeners.
    void Changed(bool persist, std::string_view key, int value);
    // What the file should hold next: the published values in FrameEnds mode, the live ones otherwise.
    // Called with `mutex` held.
    uint64_t TargetVersion() const { return mode == WriteMode::FrameEnds ? publishedVersion : version; }
    // Writes the target values if they differ from what is on disk. Serialised by writeMutex.
    void WriteIfDirty();
    bool WriteSnapshot(const ValueMap& snapshot, uint64_t version);
    void WriterLoop();

    const std::filesystem::path file;
    WriteMode mode;

    mutable std::mutex mutex;         // guards everything below except the listener list and writeMutex
    std::condition_variable wake;     // writer: a change, a flush request or stop
    std::condition_variable flushed;  // Flush(): the writer finished a round
    ValueMap values;
    // Entries made ahead, their keys with room for a long name: the first store of a key in play (the
    // first coin's balance, the first hint) takes one instead of allocating.
    std::vector<ValueMap::node_type> spareEntries;
    uint64_t version = 0;  // bumped on every change
    ValueMap published;    // FrameEnds: the values at the last EndFrame() or Flush()
    uint64_t publishedVersion = 0;
    uint64_t handledVersion = 0;  // last version the writer attempted
    uint64_t writtenVersion = 0;  // last version known to be on disk
    uint64_t flushRequested = 0;
    uint64_t flushServed = 0;
    bool stopping = false;
    bool failing = false;  // inside a streak of failed writes (one log per streak)
    std::function<void()> writerWakeHook;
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
    static void EndFrame() { Current().EndFrame(); }

    // The caller keeps ownership and must Install(nullptr) before destroying the store.
    static void Install(SettingsStore* store);
    static SettingsStore& Current();
};

}  // namespace platform
