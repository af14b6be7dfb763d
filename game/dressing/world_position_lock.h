// WorldPositionLock: keeps its object's world position on the locked axes (X, Y, Z) at what it was at
// creation, every frame after everything else has moved (LateUpdate); the other axes follow the parent.
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene/component.h"

namespace game {

class WorldPositionLock : public platform::Component {
public:
    glm::vec3 startPos{0.0f};
    bool x = false;
    bool y = false;
    bool z = false;
    glm::vec3 pos{0.0f};

    void Awake() override;
    void LateUpdate() override;

    template <class V>
    void Fields(V& v) {
        v.Field("startPos", startPos);
        v.Field("X", x);
        v.Field("Y", y);
        v.Field("Z", z);
        v.Field("pos", pos);
    }
};

}  // namespace game
