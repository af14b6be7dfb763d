// Trace: the machine-readable account of a run, one JSON object per line.
//
// Contract: Emit adds "t" (game time), "frame" and "ev" ahead of the caller's fields and hands the line to
// the sink the app installed (the headless runner writes them to --trace). With no sink Emit does nothing,
// and Enabled() lets callers skip building fields at all. Main thread only.
// Numbers: "t" is rounded to the microsecond; every other number that is not a whole number (in fields,
// nested objects and lists alike) to 1e-4, so the native and the web build, whose maths libraries may
// differ in a last bit, write the same text for the same run. Whole numbers are left as they are.
// Text: a line as the sink writes it, one line of JSON. Fields carry outside text (file names, script
// words, log messages) that may not be UTF-8; each invalid byte is written as U+FFFD, so the line always
// parses and valid text reads back unchanged. It never throws.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace platform {

class Trace {
public:
    using Line = nlohmann::ordered_json;
    static void SetSink(std::function<void(const Line&)> sink);
    static bool Enabled();
    static void Emit(std::string_view ev, const nlohmann::json& fields = nlohmann::json::object());
    static std::string Text(const Line& line);

    // The rounding Emit applies: to 1e-4, -0 as 0, infinities and NaN unchanged (JSON writes them as null).
    static double RoundNumber(double value);
    static void RoundNumbers(nlohmann::ordered_json& value);
};

}  // namespace platform
