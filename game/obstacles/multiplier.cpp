/*
 * Labels an arithmetic gate and works out what it does to a crowd of a given size. ChangeFor
 * changes neither the gate nor the crowd; it returns an operation and a count for the caller to
 * apply.
 */
#include "game/obstacles/multiplier.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace game {

// The label is written once, here; changing type or value later changes ChangeFor but not the
// text.
void Multiplier::Awake() {
    multiText = GetComponentInChildren<platform::TextMesh>(false);
    platform::TextMesh* label = multiText.Get();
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

Multiplier::Change Multiplier::ChangeFor(int size) const {
    const int64_t n = size;
    const int64_t v = value;
    // Products are worked out in 64 bits and then limited to int: a crowd of 100000 at X50000
    // would add 4999900000 and gets 2147483647 instead.
    auto clamp = [](int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); };
    switch (type) {
        case MultiplierType::Add:
            return {Change::Op::Add, value};
        case MultiplierType::Subtract:
            // The crowd size plays no part here: subtracting 10 from a crowd of 4 still returns
            // 10.
            return {Change::Op::Remove, value};
        case MultiplierType::Multiply:
            // Counts only the copies to add, since the members already there stay: X3 on 5 adds
            // 10.
            return {Change::Op::Add, clamp(n * (v - 1))};
        case MultiplierType::Divide:
            // Content refuses such a gate when it loads; one made or changed at run time must not divide
            // by zero (or grow the crowd through a negative divisor).
            if (v < 1) {
                platform::Log::WarningF("The gate {} divides by {}: it needs a divisor of at least 1 and changes nothing",
                                        name(), value);
                return {};
            }
            // Removes what is left over after the rounded-down quotient: 7 divided by 2 keeps 3
            // and removes 4, and 3 divided by 5 removes all 3.
            return {Change::Op::Remove, clamp(n - n / v)};
    }
    return {};
}

bool Multiplier::Validate(std::string& error) const {
    // Only division is checked; the other three operations accept any number.
    if (type == MultiplierType::Divide && value < 1) {
        error = fmt::format("/value: a gate that divides needs a divisor of at least 1, not {}", value);
        return false;
    }
    return true;
}

}  // namespace game
