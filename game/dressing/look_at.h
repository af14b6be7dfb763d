// LookAt: keeps its object facing _Target (world up as up), then adds `offset` to its world angles.
// With _Lerp set, or without a target, it leaves the orientation alone; _LookAtSpeed is kept for
// scenes but read by nothing.
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

class LookAt : public platform::Component {
public:
    bool lerp = false;
    float lookAtSpeed = 10.0f;
    platform::Ref<platform::Transform> target;
    glm::vec3 offset{0.0f};

    void Update() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Lerp", lerp);
        v.Field("_LookAtSpeed", lookAtSpeed);
        v.Field("_Target", target);
        v.Field("offset", offset);
    }
};

}  // namespace game
