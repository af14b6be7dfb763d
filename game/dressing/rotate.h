// Rotate: turns its object about its own axes by eulerAngles x speed x frame time, every frame.
#pragma once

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
};

}  // namespace game
