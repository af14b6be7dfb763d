#pragma once

#include "platform/reflect/field_io.h"

namespace game {

// The session state of one level. Only Gameplay lets the runner move, swipes act and characters react.
enum class GameState : int { Idle = 0, Gameplay = 1, Completed = 2, Failed = 3 };

const char* GameStateName(GameState state);

}  // namespace game

template <>
struct platform::EnumNames<game::GameState> {
    static constexpr std::pair<game::GameState, const char*> values[] = {
        {game::GameState::Idle, "Idle"},
        {game::GameState::Gameplay, "Gameplay"},
        {game::GameState::Completed, "Completed"},
        {game::GameState::Failed, "Failed"},
    };
};
