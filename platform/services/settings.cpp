// Contents:
//   1. Files: parsing, setting a damaged file aside, atomic writes
//   2. Starting, stopping and loading
//   3. Values: reads, changes and telling the listeners
//   4. Writing: flushes, frame ends, the writer thread
//   5. Hooks, listeners and the installed store

#include "platform/services/settings.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/std.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/task.h"

namespace platform {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using ValueMap = std::map<std::string, int, std::less<>>;

// ---------------------------------------------------------------------------------------------------
// Files

namespace {

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Collects the first parse error without throwing, so a damaged file can be described by line and column
// even in builds that have exceptions switched off.
struct ParseErrorCatcher : Json::json_sax_t {
    // Stays empty unless parse_error runs.
    std::string message;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        message = ex.what();
        // Drop the library's "[json.exception.parse_error.101] " prefix; the rest says where and what.
        if (auto close = message.find("] "); message.starts_with("[json.exception") && close != std::string::npos)
            message.erase(0, close + 2);
        // Returning false stops the parser, so the message is that of the first error.
        return false;
    }
};

struct ParseResult {
    // May hold entries even when a problem is set: {"a": 1, "b": 2.5} gives a = 1 and a problem
    // that names b.
    ValueMap values;
    std::string problem;  // empty when the whole file was good
};

ParseResult ParseSettings(const std::string& text) {
    ParseResult result;
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        // The first parse only says that the text is bad; this second pass over it is made to get
        // the position and reason.
        ParseErrorCatcher catcher;
        Json::sax_parse(text, &catcher);
        result.problem =
            catcher.message.empty() ? std::string("not valid JSON") : "not valid JSON (" + catcher.message + ")";
        return result;
    }
    if (!doc.is_object()) {
        result.problem = fmt::format("not a JSON object (it holds {} {})",
                                     doc.is_array() || doc.is_object() ? "an" : "a", doc.type_name());
        return result;
    }
    int bad = 0;
    std::string firstBad;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const Json& v = it.value();
        std::string why;
        if (v.is_number_integer()) {
            // Non-negative numbers are stored unsigned and must be compared that way, or a very
            // large one could turn negative and seem to fit. 3000000000 exceeds 2147483647 and is
            // refused, while -2147483648 is accepted.
            bool fits = v.is_number_unsigned()
                            ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                            : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                  v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
            if (fits) {
                result.values[it.key()] = static_cast<int>(v.get<int64_t>());
                continue;
            }
            why = fmt::format("{} is outside the 32-bit integer range", v.dump());
        } else {
            why = fmt::format("{} is a {}, not an integer", v.dump(-1, ' ', false, Json::error_handler_t::replace),
                              v.is_number_float() ? "fractional number" : v.type_name());
        }
        // Only the first bad entry is described, first in key order rather than file order,
        // because the JSON object is sorted by key. The count covers the rest.
        if (bad++ == 0) firstBad = fmt::format("\"{}\": {}", it.key(), why);
    }
    if (bad == 1)
        result.problem = fmt::format("a JSON object with a value that is not a 32-bit integer ({})", firstBad);
    else if (bad > 1)
        result.problem =
            fmt::format("a JSON object with {} values that are not 32-bit integers (first {})", bad, firstBad);
    return result;
}

// Has a resolution of one second, so two stamps can be equal; SetAside adds a number in that case.
// It contains no colons, which keeps it usable in file names.
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    return fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(now));
}

// Moves a damaged file aside under a name no earlier copy has. Returns the new path, or an empty path and
// the reason in `error`.
fs::path SetAside(const fs::path& file, std::string& error) {
    fs::path base = file;
    base += ".corrupt-" + UtcStamp();
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate = base;
        // The first try has no number, then come "-2", "-3" and so on up to "-999".
        if (n > 1) candidate += fmt::format("-{}", n);
        // The link itself is looked at, not its target, so even a dangling link counts as a taken
        // name. The test is needed because a rename would silently replace an existing file.
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        fs::rename(file, candidate, ec);
        if (!ec) return candidate;
        // Renaming can fail where copying works (some mounted folders); the original then stays in place.
        std::error_code copyEc;
        if (fs::copy_file(file, candidate, fs::copy_options::none, copyEc)) return candidate;
        // Reports why the rename failed, not the copy. Further names are not tried, as only a
        // taken name moves the loop on.
        error = ec.message();
        return {};
    }
    error = "too many earlier copies";
    return {};
}

// Replaces `target` with `data` so that a crash leaves either the old or the new complete file.
bool WriteAtomically(const fs::path& target, const std::string& data, std::string& error) {
    std::error_code ec;
    fs::path folder = target.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = fmt::format("cannot create folder {}: {}", folder, ec.message());
            return false;
        }
    }
    // The temporary file sits next to the target so that the rename stays within one file system,
    // where it replaces the target in a single step. The name is the same for each save of a
    // target, so a leftover from a crash is truncated and reused.
    fs::path temp = target;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = fmt::format("cannot create {}: {}", temp, ErrnoText(errno));
        return false;
    }
    auto fail = [&](std::string what) {
        // The text is built before close and unlink run, since both may overwrite errno.
        error = fmt::format("{} {}: {}", what, temp, ErrnoText(errno));
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // A write may take only part of the data: if 60 of 100 bytes go out, the next round starts
        // at byte 60 with 40 left. An interrupted call is simply repeated.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    if (::fsync(fd) != 0) return fail("cannot sync");
    int closed = ::close(fd);
    // Cleared before the result is checked, so that fail() does not close the descriptor a second
    // time.
    fd = -1;
    if (closed != 0) return fail("cannot close");
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = fmt::format("cannot rename {} to {}: {}", temp, target, ErrnoText(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable. Some file systems refuse to sync a folder; the file is in place anyway.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Starting, stopping and loading

SettingsStore::SettingsStore(fs::path file_, WriteMode mode_) : file(std::move(file_)), mode(mode_) {
    if constexpr (!kHasThreads) mode = WriteMode::Synchronous;  // the web build runs without threads
    constexpr int kSpareEntries = 16;
    constexpr size_t kKeyRoom = 48;
    spareEntries.reserve(kSpareEntries);
    for (int i = 0; i < kSpareEntries; ++i) {
        ValueMap made;
        std::string key;
        key.reserve(kKeyRoom);
        made.emplace(std::move(key), 0);
        spareEntries.push_back(made.extract(made.begin()));
    }
    bool dirty = Load();
    if (dirty) version = 1;
    // What was loaded (and kept from a damaged file) is the state before any frame.
    published = values;
    publishedVersion = version;
    if (file.empty()) return;
    if (mode != WriteMode::Synchronous) {
        try {
            writer = std::thread([this] { WriterLoop(); });
        } catch (const std::system_error& e) {
            mode = WriteMode::Synchronous;
            Log::WarningF("Settings: cannot start the writer thread ({}); writing {} synchronously", e.what(), file);
        }
    }
    if (dirty) {
        if (mode == WriteMode::Synchronous)
            WriteIfDirty();
        else
            wake.notify_all();
    }
}

SettingsStore::~SettingsStore() {
    // Gets pending changes written, or at least attempted, before the thread is told to stop.
    Flush();
    if (writer.joinable()) {
        {
            std::lock_guard lock(mutex);
            // Set under the mutex so the writer cannot miss it between testing its condition and
            // going to sleep. The join below is required, as destroying a joinable thread ends the
            // program.
            stopping = true;
        }
        wake.notify_all();
        writer.join();
    }
}

// Returns whether the loaded values need saving: false for no file, a good file or a damaged one
// with nothing usable in it.
bool SettingsStore::Load() {
    if (file.empty()) return false;
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) return false;  // a fresh install

    std::string problem;
    ValueMap kept;
    std::ifstream in(file, std::ios::binary);
    std::string text;
    // Reading a directory through a stream throws, so a folder in the file's place is told apart first.
    bool readable = in.is_open() && !fs::is_directory(status);
    if (readable) {
        // A failure while reading is treated like a file that could not be opened, so construction
        // goes on with defaults.
        try {
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            readable = false;
        }
    }
    if (!readable || in.bad()) {
        problem = "unreadable";
    } else {
        ParseResult parsed = ParseSettings(text);
        problem = std::move(parsed.problem);
        kept = std::move(parsed.values);
        if (problem.empty()) {
            values = std::move(kept);
            return false;
        }
    }
    in.close();

    std::string asideError;
    fs::path aside = SetAside(file, asideError);
    std::string keptText = kept.empty() ? std::string("starting from defaults")
                                        : fmt::format("keeping its other {} integer {}", kept.size(),
                                                      kept.size() == 1 ? "value" : "values");
    if (!aside.empty())
        Log::WarningF("Settings file {} is {}; moved it to {} and {}", file, problem, aside, keptText);
    else
        Log::WarningF("Settings file {} is {}; could not move it aside ({}), it will be replaced on the next save; {}",
                      file, problem, asideError, keptText);
    values = std::move(kept);
    // With nothing rescued no save is due, so the next file is written only after a setting
    // changes.
    return !values.empty();
}

// ---------------------------------------------------------------------------------------------------
// Values

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(mutex);
    // The map's transparent comparator finds a string_view key without building a std::string.
    auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

bool SettingsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex);
    return values.find(key) != values.end();
}

ValueMap SettingsStore::Values() const {
    std::lock_guard lock(mutex);
    return values;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    bool changed = false;
    {
        std::lock_guard lock(mutex);
        auto it = values.find(key);
        if (it == values.end()) {
            if (!spareEntries.empty() && key.size() <= spareEntries.back().key().capacity()) {
                ValueMap::node_type entry = std::move(spareEntries.back());
                spareEntries.pop_back();
                entry.key().assign(key);
                entry.mapped() = value;
                values.insert(std::move(entry));
            } else {
                values.emplace(std::string(key), value);
            }
            changed = true;
        } else if (it->second != value) {
            it->second = value;
            changed = true;
        }
        if (changed) ++version;
    }
    Changed(changed, key, value);
}

void SettingsStore::DeleteAll() {
    bool changed = false;
    {
        std::lock_guard lock(mutex);
        if (!values.empty()) {
            values.clear();
            ++version;
            changed = true;
        }
    }
    // Listeners learn of a full reset through an empty key and the value 0, even if the store was
    // already empty.
    Changed(changed, {}, 0);
}

void SettingsStore::Changed(bool persist, std::string_view key, int value) {
    // Without the writer thread the change waits for the frame's EndFrame(): a file write syncs the
    // disk twice, far too slow to do for every coin on the main thread. In FrameEnds mode the frame may be
    // half done here, so only EndFrame() wakes the writer.
    if (persist && !file.empty() && writer.joinable() && mode == WriteMode::Background) wake.notify_all();
    // The listeners as they are now (a listener may add or remove listeners); a few are held without
    // a list, so a store in play allocates nothing.
    constexpr size_t kHeld = 8;
    std::array<std::shared_ptr<WriteListener>, kHeld> held;
    std::vector<std::shared_ptr<WriteListener>> more;
    size_t count = 0;
    {
        std::lock_guard lock(listenerMutex);
        count = listeners.size();
        if (count > kHeld) more.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            if (count <= kHeld)
                held[i] = listeners[i].second;
            else
                more.push_back(listeners[i].second);
        }
    }
    for (size_t i = 0; i < count; ++i) (*(count <= kHeld ? held[i] : more[i]))(key, value);
}

// ---------------------------------------------------------------------------------------------------
// Writing

void SettingsStore::Flush() {
    if (file.empty()) return;
    if (!writer.joinable()) {
        WriteIfDirty();
        return;
    }
    std::unique_lock lock(mutex);
    if (mode == WriteMode::FrameEnds) {
        // Publishes the current values even in mid-frame, since a flush must cover everything set
        // so far.
        published = values;
        publishedVersion = version;
    }
    if (writtenVersion == version) return;
    // Each caller waits for its own number. If 4 requests came before, this one is 5, and a write
    // begun for request 4 does not release it.
    uint64_t ticket = ++flushRequested;
    wake.notify_all();
    flushed.wait(lock, [&] { return flushServed >= ticket; });
}

void SettingsStore::EndFrame() {
    if (file.empty() || mode == WriteMode::Background) return;
    if (writer.joinable()) {
        {
            std::lock_guard lock(mutex);
            // The map is copied only in frames that changed something.
            if (publishedVersion == version) return;
            published = values;
            publishedVersion = version;
        }
        wake.notify_all();
        return;
    }
    {
        std::lock_guard lock(mutex);
        // A failed write is not retried every frame: only after a further change (or at Flush()).
        if (version == handledVersion) return;
    }
    WriteIfDirty();
}

uint64_t SettingsStore::fileWriteCount() const {
    std::lock_guard lock(mutex);
    return fileWrites;
}

void SettingsStore::WriteIfDirty() {
    // Held from snapshot to finished write, so an older snapshot cannot land on top of a newer
    // file when two threads save.
    std::lock_guard writeLock(writeMutex);
    ValueMap snapshot;
    uint64_t snapshotVersion;
    {
        std::lock_guard lock(mutex);
        snapshotVersion = TargetVersion();
        // Marked as handled before the outcome is known, which is what keeps a failed write from
        // being retried in a loop.
        handledVersion = snapshotVersion;
        if (writtenVersion == snapshotVersion) return;
        // In FrameEnds mode the values may belong to an unfinished frame, so the last published
        // copy is written instead.
        snapshot = mode == WriteMode::FrameEnds ? published : values;
    }
    WriteSnapshot(snapshot, snapshotVersion);
}

bool SettingsStore::WriteSnapshot(const ValueMap& snapshot, uint64_t snapshotVersion) {
    Json doc = Json::object();
    for (auto& [key, value] : snapshot) doc[key] = value;
    // Keys come from code, but a stray invalid UTF-8 byte must not stop the save.
    std::string text = doc.dump(1, '\t', false, Json::error_handler_t::replace);
    text += '\n';
    std::string error;
    bool ok = WriteAtomically(file, text, error);
    // The decisions are made under the lock and the logging is done after it. Failure, failure,
    // success gives one error and one recovery message.
    bool logFailure = false, logRecovery = false;
    {
        std::lock_guard lock(mutex);
        if (ok) {
            ++fileWrites;
            if (snapshotVersion > writtenVersion) writtenVersion = snapshotVersion;
            logRecovery = failing;
            failing = false;
        } else {
            logFailure = !failing;
            failing = true;
        }
    }
    if (logFailure)
        Log::ErrorF("Settings: cannot save {} ({}); keeping the values in memory and retrying on the next change", file,
                    error);
    if (logRecovery) Log::InfoF("Settings: saved {} again", file);
    return ok;
}

void SettingsStore::WriterLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || TargetVersion() != handledVersion || flushRequested != flushServed; });
        // Stopping alone does not end the loop: an unhandled change or an open flush request gets
        // one more round first.
        if (TargetVersion() == handledVersion && flushRequested == flushServed) break;  // stopping, nothing left
        // Let a burst of changes (a coin counter ticking up) settle into one write.
        if (!stopping && flushRequested == flushServed)
            wake.wait_for(lock, kBackgroundCoalesce, [&] { return stopping || flushRequested != flushServed; });
        // Read before the snapshot is taken, so the write covers every request up to this number.
        // A request that arrives during the write has a higher number and causes another round.
        uint64_t ticket = flushRequested;
        // Copied so that it can run without the mutex and may itself use the store.
        std::function<void()> hook = writerWakeHook;
        lock.unlock();
        if (hook) hook();
        WriteIfDirty();
        lock.lock();
        // Advanced even if the write failed, or Flush would wait forever on a full disk.
        if (ticket > flushServed) flushServed = ticket;
        flushed.notify_all();
    }
}

// ---------------------------------------------------------------------------------------------------
// Hooks, listeners and the installed store

void SettingsStore::OnWriterWake(std::function<void()> hook) {
    std::lock_guard lock(mutex);
    writerWakeHook = std::move(hook);
}

int SettingsStore::AddWriteListener(WriteListener listener) {
    std::lock_guard lock(listenerMutex);
    int id = nextListenerId++;
    listeners.emplace_back(id, std::make_shared<WriteListener>(std::move(listener)));
    return id;
}

void SettingsStore::RemoveWriteListener(int id) {
    std::lock_guard lock(listenerMutex);
    // A notification that has already copied the list may still call the removed listener once.
    std::erase_if(listeners, [id](auto& entry) { return entry.first == id; });
}

namespace {
// Does not own the store: whoever installs one must keep it alive while Current() can return it,
// and installing null goes back to the fallback.
std::atomic<SettingsStore*> installedStore{nullptr};
}

void Settings::Install(SettingsStore* store) { installedStore.store(store); }

SettingsStore& Settings::Current() {
    if (SettingsStore* store = installedStore.load()) return *store;
    // Built on first use and shared by all callers while nothing is installed; values set here are
    // not carried over to a store installed later.
    static SettingsStore memoryOnly;
    return memoryOnly;
}

}  // namespace platform
