// Rotator: spins its object about the world axes, adding _Speed x frame time to its world angles.
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene/component.h"

namespace game {

class Rotator : public platform::Component {
public:
    glm::vec3 speed{0.0f};

    void Update() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Speed", speed);
    }
};

}  // namespace game
