#pragma once

namespace game {

// Haptic feedback kinds, in the numbering the device bridges use.
enum class HapticTypes : int {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
};

const char* HapticName(HapticTypes kind);

}  // namespace game
