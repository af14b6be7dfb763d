// The session state of a level and the names scene files and the trace give it.
#pragma once

#include "platform/core/enum_names.h"

namespace game {

// The session state of one level. Only Gameplay lets the runner move, swipes act and characters react.
enum class GameState : int { Idle = 0, Gameplay = 1, Completed = 2, Failed = 3 };

}  // namespace game

// The one list of the states' names: scene files and the trace both use it.
template <>
struct platform::EnumNames<game::GameState> {
    static constexpr platform::EnumName<game::GameState> values[] = {
        {game::GameState::Idle, "Idle"},
        {game::GameState::Gameplay, "Gameplay"},
        {game::GameState::Completed, "Completed"},
        {game::GameState::Failed, "Failed"},
    };
};

namespace game {

constexpr const char* GameStateName(GameState state) { return platform::EnumNameOf(state, "Idle"); }

}  // namespace game
