// FloatingText: the rise and fade of a floating gain or loss text ("+3", "-1") each time its object is
// switched on, as a pooled copy is on every spawn: up by _Rise over _Time seconds while its world text
// fades out. Going back to the pool is left to the template's ReturnToPool.
#pragma once

#include "platform/scene/component.h"
#include "platform/tween/tween.h"

namespace game {

class FloatingText : public platform::Component {
public:
    float rise = 1.0f;
    float time = 0.8f;

    void OnEnable() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Rise", rise);
        v.Field("_Time", time);
    }

private:
    // Its own animations, ended by their handles when the copy is spawned again: a kill by target would
    // walk every animation alive, once per text of a burst.
    platform::Tween rise_, fade_;
};

}  // namespace game
