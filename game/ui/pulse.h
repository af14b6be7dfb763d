// Pulse: a screen element that gently breathes while it is on: its scale goes to _Scale and back over
// _Time each way, without end. Switching it off ends the pulse and gives back its own scale.
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene/component.h"

namespace game {

class Pulse : public platform::Component {
public:
    float scale = 1.06f;
    float time = 0.6f;

    void OnEnable() override;
    void OnDisable() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Scale", scale);
        v.Field("_Time", time);
    }

private:
    glm::vec3 restScale{1.0f};
};

}  // namespace game
