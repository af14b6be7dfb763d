// The engine's log: one place every layer writes to.
//
// Contract:
// - Info, Warning and Error go to stderr (unless muted) and to every sink, on the calling thread.
// - Sinks are how tests and the headless trace see errors: AddSink returns an id, RemoveSink drops it.
//   A sink must not log from inside itself (the message would be dropped, not recursed).
// - LogCapture is the test helper: it records every message for its lifetime.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Write(LogLevel level, std::string_view message);
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }

    template <class... A>
    static void InfoF(fmt::format_string<A...> f, A&&... a) {
        Info(fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void WarningF(fmt::format_string<A...> f, A&&... a) {
        Warning(fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void ErrorF(fmt::format_string<A...> f, A&&... a) {
        Error(fmt::format(f, std::forward<A>(a)...));
    }

    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // Messages at or above this level reach stderr; sinks always see everything.
    static void SetConsoleLevel(LogLevel level);
    static void SetConsoleEnabled(bool enabled);
};

// Records every message written while it lives. Thread-safe.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string message;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const;
    std::vector<std::string> Errors() const;
    // Number of messages at `level` containing `needle`.
    int Count(LogLevel level, std::string_view needle = {}) const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    int sinkId;
};

}  // namespace platform
