// DestroyByTime: each time its object is switched on (its creation included), the object is scheduled
// for destruction _Time seconds of game time later; 0 removes it at the end of that frame.
#pragma once

#include "platform/scene/component.h"

namespace game {

class DestroyByTime : public platform::Component {
public:
    float time = 0.0f;

    void OnEnable() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Time", time);
    }
};

}  // namespace game
