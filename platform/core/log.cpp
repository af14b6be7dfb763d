/*
 * Fans each message out to stderr and to a list of registered callbacks, all kept in one
 * process-wide state behind a mutex. Write copies the callbacks under the lock and runs the copies
 * after releasing it, so a sink can add or remove sinks without deadlocking. LogCapture is such a
 * sink itself: it registers a lambda on construction, collects entries under its own mutex, and
 * unregisters by id on destruction.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace platform {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    LogLevel consoleLevel = LogLevel::Info;
    bool consoleEnabled = true;
};
LogState& State() {
    static LogState state;
    return state;
}
// One flag per thread, so a sink busy on one thread does not silence messages written by another.
thread_local bool inSink = false;
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
    if (inSink) return;
    auto& s = State();
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        // Levels compare in declaration order: with the console at Warning (1), Info (0) is
        // skipped and Error (2) is printed.
        if (s.consoleEnabled && level >= s.consoleLevel)
            std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
        sinks.reserve(s.sinks.size());
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    inSink = true;
    for (auto& sink : sinks) sink(level, message);
    inSink = false;
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids only count up, so removing an id twice cannot hit a newer sink.
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void Log::SetConsoleLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().consoleLevel = level;
}

void Log::SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().consoleEnabled = enabled;
}

LogCapture::LogCapture() {
    sinkId = Log::AddSink([this](LogLevel level, std::string_view message) {
        std::lock_guard lock(mutex);
        entries.push_back({level, std::string(message)});
    });
}

LogCapture::~LogCapture() { Log::RemoveSink(sinkId); }

std::vector<LogCapture::Entry> LogCapture::Entries() const {
    std::lock_guard lock(mutex);
    return entries;
}

std::vector<std::string> LogCapture::Errors() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (auto& e : entries)
        if (e.level == LogLevel::Error) out.push_back(e.message);
    return out;
}

// An empty needle is found at position 0 of every message, so the default counts all messages at
// the level.
int LogCapture::Count(LogLevel level, std::string_view needle) const {
    std::lock_guard lock(mutex);
    int n = 0;
    for (auto& e : entries)
        if (e.level == level && e.message.find(needle) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    entries.clear();
}

}  // namespace platform
