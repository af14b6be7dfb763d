// Analytics: the game's progression events, kept as JSON lines in a local file.
//
// Contract:
// - Open(file) starts appending to `file` (its folder is created if needed); an empty path keeps events in
//   memory only, which means listeners only. Open again switches files; Close() stops writing.
//   Events sent before any Open are memory-only as well.
// - Each event is one line: {"event":"initialize"} or
//   {"event":"progression","status":"start|complete|fail","level":"<text as given>"}, plus "time", the UTC
//   wall-clock time of the event. Lines are appended and flushed one by one, so a kill loses at most the line
//   being written. A torn last line left by a kill is closed off with a newline when the file is opened, so
//   the next event starts on a line of its own; readers skip lines that do not parse.
// - Listeners see each event on the calling thread, without the "time" field (so traces of two runs compare
//   equal). A listener may add or remove listeners but must not send events.
// - Write failures are logged once per streak of failures and never thrown; events still reach listeners.
// - All functions are thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace platform {

enum class ProgressionStatus { Start, Complete, Fail };

class Analytics {
public:
    using ProgressionStatus = platform::ProgressionStatus;
    using Listener = std::function<void(const nlohmann::json& event)>;

    static void Open(std::filesystem::path file);
    static void Close();

    static void Initialize();
    static void ProgressionEvent(ProgressionStatus status, std::string_view level);

    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // "start", "complete" or "fail".
    static const char* StatusName(ProgressionStatus status);
};

}  // namespace platform
