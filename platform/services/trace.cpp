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
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    sink(line);
}

}  // namespace platform
