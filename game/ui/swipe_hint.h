// SwipeHint: the tutorial's moving hand. While on, its rectangle glides from _From to _To (anchored
// positions) over _Time seconds and starts again, on real time, since a tutorial step holds game time
// at 0. Switching it off ends the glide.
#pragma once

#include <glm/vec2.hpp>

#include "platform/scene/component.h"

namespace game {

class SwipeHint : public platform::Component {
public:
    glm::vec2 from{0.0f};
    glm::vec2 to{0.0f};
    float time = 0.9f;

    void OnEnable() override;
    void OnDisable() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_From", from);
        v.Field("_To", to);
        v.Field("_Time", time);
    }
};

}  // namespace game
