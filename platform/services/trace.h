// Trace: the machine-readable account of a run, one JSON object per line.
//
// Contract: Emit adds "t" (game time), "frame" and "ev" ahead of the caller's fields and hands the line to
// the sink the app installed (the headless runner writes them to --trace). With no sink Emit does nothing,
// and Enabled() lets callers skip building fields at all. Main thread only.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace platform {

class Trace {
public:
    using Line = nlohmann::ordered_json;
    static void SetSink(std::function<void(const Line&)> sink);
    static bool Enabled();
    static void Emit(std::string_view ev, const nlohmann::json& fields = nlohmann::json::object());
};

}  // namespace platform
