// ThrowItem: a thrown item flying at a fixed velocity (forced every frame once launched by
// GoToObstacle). Its first solid collision with an object tagged "Wall" shakes the session's camera for
// 0.2 s; later wall hits do nothing.
#pragma once

#include <glm/vec3.hpp>

#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class ThrowItem : public platform::Component {
public:
    bool setVel = false;
    glm::vec3 vel{0.0f};
    platform::Ref<platform::Rigidbody> rb;
    bool shaked = false;

    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const platform::Collision& collision) override;

    // Launches the item from (0, t's y, t's z) at `velocity`.
    void GoToObstacle(platform::GameObject* t, const glm::vec3& velocity);

    template <class V>
    void Fields(V& v) {
        v.Field("setVel", setVel);
        v.Field("vel", vel);
        v.Field("shaked", shaked);
    }
};

}  // namespace game
