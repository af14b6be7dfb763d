// SetFixedRotation: holds its object's world orientation at _FixedRotation (angles), every frame after
// everything else has moved (LateUpdate), whatever its parent does.
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene/component.h"

namespace game {

class SetFixedRotation : public platform::Component {
public:
    glm::vec3 fixedRotation{0.0f};

    void LateUpdate() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_FixedRotation", fixedRotation);
    }
};

}  // namespace game
