/*
 * Writes the gate's label once, on awaking, and rejects unusable divisors through Validate. A
 * later change of type or value leaves the label as it was.
 */
#include "game/obstacles/multiplier.h"

#include <fmt/format.h>

#include "platform/scene/game_object.h"

namespace game {

void Multiplier::Awake() {
    multiText = GetComponentInChildren<platform::TextMesh>(false);
    platform::TextMesh* label = multiText.Get();
    // A gate without a label is accepted and simply shows nothing.
    if (!label) return;
    switch (type) {
        case MultiplierType::Add:
            label->text = "+" + std::to_string(value);
            break;
        case MultiplierType::Subtract:
            label->text = "-" + std::to_string(value);
            break;
        case MultiplierType::Multiply:
            label->text = "X" + std::to_string(value);
            break;
        case MultiplierType::Divide:
            label->text = "/ " + std::to_string(value);
            break;
    }
}

bool Multiplier::Validate(std::string& error) const {
    // Only division is restricted; a value of 0 passes for the other three operations.
    if (type == MultiplierType::Divide && value < 1) {
        error = fmt::format("/value: a gate that divides needs a divisor of at least 1, not {}", value);
        return false;
    }
    return true;
}

}  // namespace game
