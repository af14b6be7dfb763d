// MoveSpace: whether a step animator's targets are relative to the parent (Local) or in the world.
#pragma once

#include "platform/core/enum_names.h"

namespace game {

enum class MoveSpace : int { Local = 0, World = 1 };

}  // namespace game

template <>
struct platform::EnumNames<game::MoveSpace> {
    static constexpr platform::EnumName<game::MoveSpace> values[] = {
        {game::MoveSpace::Local, "Local"},
        {game::MoveSpace::World, "World"},
    };
};
