// WorldRotationLock: keeps the world orientation its object had when it was created, every frame after
// everything else has moved (LateUpdate), while its parent moves or turns.
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene/component.h"

namespace game {

class WorldRotationLock : public platform::Component {
public:
    glm::vec3 startRot{0.0f};

    void Awake() override;
    void LateUpdate() override;

    template <class V>
    void Fields(V& v) {
        v.Field("startRot", startRot);
    }
};

}  // namespace game
