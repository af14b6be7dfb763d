// NavMeshAgent: a character's navigation agent. The game only switches it on and off (an enemy stops
// its agent when the level fails); nothing gives it a destination, so it steers nothing yet.
//
// Contract: a plain component whose one state is its enabled flag (Component::SetEnabled). Scene files:
// {"type": "NavMeshAgent", "speed": 3.5}; a clone copies its speed and enabled flag.
#pragma once

#include "platform/scene/component.h"

namespace platform {

class NavMeshAgent final : public Component {
public:
    float speed = 3.5f;

    template <class V>
    void Fields(V& v) {
        v.Field("speed", speed);
    }
};

}  // namespace platform
