#include "platform/services/trace.h"

#include <cmath>

#include "platform/runtime/engine.h"

namespace platform {

namespace {
std::function<void(const Trace::Line&)>& Sink() {
    static std::function<void(const Trace::Line&)> sink;
    return sink;
}
}  // namespace

double Trace::RoundNumber(double value) {
    // Beyond 1e15 a double has no digits left below 1e-4 (and times 1e4 it could overflow).
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return value;
    const double rounded = std::round(value * 1e4) / 1e4;
    return rounded + 0.0;  // -0 reads as 0
}

void Trace::RoundNumbers(nlohmann::ordered_json& value) {
    if (value.is_number_float()) {
        value = RoundNumber(value.get<double>());
    } else if (value.is_structured()) {
        for (auto& item : value) RoundNumbers(item);
    }
}

std::string Trace::Text(const Line& line) {
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Trace::SetSink(std::function<void(const Line&)> sink) { Sink() = std::move(sink); }

bool Trace::Enabled() { return static_cast<bool>(Sink()); }

void Trace::Emit(std::string_view ev, const nlohmann::json& fields) {
    auto& sink = Sink();
    if (!sink) return;
    Line line;
    Engine* engine = Engine::CurrentOrNull();
    // Rounded to the microsecond so traces of the same run compare equal as text.
    double t = engine ? engine->time() : 0.0;
    line["t"] = std::round(t * 1e6) / 1e6;
    line["frame"] = engine ? engine->frameCount() : 0;
    line["ev"] = ev;
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            Line& field = line[it.key()] = it.value();
            RoundNumbers(field);
        }
    sink(line);
}

}  // namespace platform
