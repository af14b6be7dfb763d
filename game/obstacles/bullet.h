// Bullet: a turret's shot. While `move` is set it flies along `_Dir` x `speed` every frame, outside
// physics (its trigger volume, tagged "Bullet", is seen where it stands each step). The runner's contact
// destroys it and costs the crowd one member; one that misses lives until something removes it (the
// template may carry a DestroyByTime).
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene/component.h"

namespace game {

class Bullet : public platform::Component {
public:
    glm::vec3 dir{0.0f};
    float speed = 10.0f;
    bool move = false;

    void Update() override;
    void Move() { move = true; }

    template <class V>
    void Fields(V& v) {
        v.Field("_Dir", dir);
        v.Field("speed", speed);
        v.Field("move", move);
        v.Action("Move", &Bullet::Move);
    }
};

}  // namespace game
