/*
 * Writes a label's text or a panel's active flag only when it differs from what is there, then
 * emits a trace event if tracing is on.
 */
#include "game/util/show.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "platform/services/trace.h"

namespace game {

void ShowText(platform::Text* label, std::string_view text) {
    if (!label || label->text == text) return;
    label->text.assign(text);
    if (platform::Trace::Enabled())
        platform::Trace::Emit("label", {{"object", label->gameObject()->name}, {"text", text}});
}

void ShowText(platform::Text* label, long long number) {
    // The longest value, "-9223372036854775808", takes 20 characters, so to_chars cannot run out
    // of room. It writes no terminator, hence the explicit length.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    ShowText(label, std::string_view(digits, static_cast<size_t>(end - digits)));
}

void ShowPanel(platform::GameObject* panel, bool on) {
    if (!panel || panel->activeSelf() == on) return;
    panel->SetActive(on);
    if (platform::Trace::Enabled()) platform::Trace::Emit("panel", {{"name", panel->name}, {"on", on}});
}

std::string GeneralNumber(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return "0";  // never "-0"
    // Printed in full because seven significant digits would turn 12345678 into "1.234568e+07".
    if (value == std::floor(value) && std::fabs(value) < 1e15f) return fmt::format("{:.0f}", value);
    // Seven significant digits: where a float's own digits end.
    return fmt::format("{:.7g}", value);
}

}  // namespace game
