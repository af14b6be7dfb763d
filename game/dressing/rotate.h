// Rotate: turns its object about its own axes by eulerAngles x speed x frame time, every frame.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/component.h"

namespace game {

class Rotate : public platform::Component {
public:
    float speed = 0.0f;
    glm::vec3 eulerAngles{0.0f};

    void Update() override;

    template <class V>
    void Fields(V& v) {
        v.Field("speed", speed);
        v.Field("eulerAngles", eulerAngles);
    }

private:
    // A frame's turn is nearly always last frame's (same angles, same frame length): its quaternion is
    // kept with the exact angles it was made from.
    glm::vec3 turnFrom_{0.0f};
    glm::quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace game
