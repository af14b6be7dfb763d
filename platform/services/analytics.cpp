#include "platform/services/analytics.h"

#include <fmt/chrono.h>
#include <fmt/std.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

struct AnalyticsState {
    std::mutex mutex;  // the file and its flags
    fs::path path;
    std::FILE* file = nullptr;
    bool failing = false;

    std::mutex listenerMutex;
    std::vector<std::pair<int, std::shared_ptr<Analytics::Listener>>> listeners;
    int nextId = 1;
};

AnalyticsState& State() {
    static AnalyticsState state;
    return state;
}

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string UtcNow() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", fmt::gmtime(std::chrono::system_clock::to_time_t(now)), ms);
}

void CloseLocked(AnalyticsState& s) {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
    s.failing = false;
}

// Logs the first failure of a streak; the caller holds the state's mutex.
void ReportFailure(AnalyticsState& s, std::string_view what) {
    if (s.failing) return;
    s.failing = true;
    Log::ErrorF("Analytics: {}; events are not being saved", what);
}

using Fields = std::initializer_list<std::pair<const char*, std::string_view>>;

void Send(Fields fields) {
    auto& s = State();
    // Nobody to tell and no file to write: nothing is built (play keeps the heap untouched).
    {
        std::scoped_lock lock(s.mutex, s.listenerMutex);
        if (!s.file && s.listeners.empty()) return;
    }
    nlohmann::json event = nlohmann::json::object();
    for (auto& [name, value] : fields) event[name] = value;
    {
        std::lock_guard lock(s.mutex);
        if (s.file) {
            // The file keeps the fields in the order they were given, which reads better than sorted.
            nlohmann::ordered_json line = nlohmann::ordered_json::object();
            for (auto& [name, value] : fields) line[name] = value;
            line["time"] = UtcNow();
            std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            text += '\n';
            // After a failed write the file may end in a torn piece of a line; start afresh so this
            // event is not glued onto it and lost as well.
            if (s.failing) text.insert(text.begin(), '\n');
            bool ok = std::fwrite(text.data(), 1, text.size(), s.file) == text.size();
            ok = std::fflush(s.file) == 0 && ok;
            if (!ok) {
                int err = errno;
                std::clearerr(s.file);
                ReportFailure(s, fmt::format("cannot write {}: {}", s.path, ErrnoText(err)));
            } else {
                s.failing = false;
            }
        }
    }
    std::vector<std::shared_ptr<Analytics::Listener>> current;
    {
        std::lock_guard lock(s.listenerMutex);
        for (auto& entry : s.listeners) current.push_back(entry.second);
    }
    for (auto& listener : current) (*listener)(event);
}

}  // namespace

const char* Analytics::StatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
    }
    return "start";
}

void Analytics::Open(fs::path path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
    if (path.empty()) return;
    s.path = path;
    std::error_code ec;
    if (path.has_parent_path() && !fs::is_directory(path.parent_path(), ec)) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            ReportFailure(s, fmt::format("cannot open {}: cannot create its folder: {}", path, ec.message()));
            return;
        }
    }
    // "a+" appends every write at the end and still lets us look at the last byte.
    s.file = std::fopen(path.c_str(), "a+");
    if (!s.file) {
        ReportFailure(s, fmt::format("cannot open {}: {}", path, ErrnoText(errno)));
        return;
    }
    // A kill in the middle of a line leaves it without its newline; end it so the next event starts clean.
    if (std::fseek(s.file, -1, SEEK_END) == 0) {
        int last = std::fgetc(s.file);
        if (last != '\n' && last != EOF) {
            std::fseek(s.file, 0, SEEK_END);
            if (std::fputc('\n', s.file) == EOF || std::fflush(s.file) != 0)
                ReportFailure(s, fmt::format("cannot write {}: {}", path, ErrnoText(errno)));
        }
    }
    std::fseek(s.file, 0, SEEK_END);
}

void Analytics::Close() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
}

void Analytics::Initialize() { Send({{"event", "initialize"}}); }

void Analytics::ProgressionEvent(ProgressionStatus status, std::string_view level) {
    Send({{"event", "progression"}, {"status", StatusName(status)}, {"level", level}});
}

int Analytics::AddListener(Listener listener) {
    auto& s = State();
    std::lock_guard lock(s.listenerMutex);
    int id = s.nextId++;
    s.listeners.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
    return id;
}

void Analytics::RemoveListener(int id) {
    auto& s = State();
    std::lock_guard lock(s.listenerMutex);
    std::erase_if(s.listeners, [id](auto& entry) { return entry.first == id; });
}

}  // namespace platform
