// HapticTypes: the kinds of haptic feedback the game asks for, in the numbering the device bridges use.
// Played through SoundManager::PlayVibration (which honours the vibration switch) or Util::Vibrate
// (whose callers check the switch themselves).
#pragma once

#include "platform/core/enum_names.h"

namespace game {

enum class HapticTypes : int {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
};

}  // namespace game

template <>
struct platform::EnumNames<game::HapticTypes> {
    static constexpr platform::EnumName<game::HapticTypes> values[] = {
        {game::HapticTypes::Selection, "Selection"},     {game::HapticTypes::Success, "Success"},
        {game::HapticTypes::Warning, "Warning"},         {game::HapticTypes::Failure, "Failure"},
        {game::HapticTypes::LightImpact, "LightImpact"}, {game::HapticTypes::MediumImpact, "MediumImpact"},
        {game::HapticTypes::HeavyImpact, "HeavyImpact"},
    };
};

namespace game {

constexpr const char* HapticName(HapticTypes kind) { return platform::EnumNameOf(kind, "Selection"); }

}  // namespace game
