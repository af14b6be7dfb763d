// CamShakeClass: one row of the shake component's kind table.
#pragma once

#include "game/runner/camera_shake_so.h"
#include "game/runner/camera_shake_type.h"

namespace game {

struct CamShakeClass {
    CameraShakeType type = CameraShakeType::PlayerEnemyCollision;
    CameraShakeSO camShakeSO;

    template <class V>
    void Fields(V& v) {
        v.Field("_Type", type);
        v.Field("_CamShakeSO", camShakeSO);
    }
};

}  // namespace game
