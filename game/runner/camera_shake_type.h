// CameraShakeType: what hit the crowd, which picks the shake profile.
#pragma once

#include "platform/core/enum_names.h"

namespace game {

enum class CameraShakeType : int {
    PlayerEnemyCollision = 0,
    OnPlayerHit = 1,
    OnObstacleHit = 2,
};

}  // namespace game

// Scene files and the trace name the kinds by this table.
template <>
struct platform::EnumNames<game::CameraShakeType> {
    static constexpr platform::EnumName<game::CameraShakeType> values[] = {
        {game::CameraShakeType::PlayerEnemyCollision, "PlayerEnemyCollision"},
        {game::CameraShakeType::OnPlayerHit, "OnPlayerHit"},
        {game::CameraShakeType::OnObstacleHit, "OnObstacleHit"},
    };
};
