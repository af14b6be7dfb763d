// FloatingText: the rise and fade of a floating gain or loss text ("+3", "-1") each time its object is
// switched on, as a pooled copy is on every spawn: up by _Rise over _Time seconds while its world text
// fades out. Going back to the pool is left to the template's ReturnToPool.
//
// Texts that come close together stack apart instead of piling up on one spot: StackUnder() tells a
// text that a new one appears where it stands, and it steps up one line (_Line, world units) in
// _StackTime; a text pushed _MaxStack lines up fades out early (over _StackTime), so a burst reads as a
// short column of numbers, the newest at the bottom.
#pragma once

#include "platform/scene/component.h"
#include "platform/tween/tween.h"

namespace game {

class FloatingText : public platform::Component {
public:
    float rise = 1.0f;
    float time = 0.8f;
    float line = 0.6f;
    float stackTime = 0.08f;
    int maxStack = 3;

    void OnEnable() override;
    // A new text appears where this one is: step up a line.
    void StackUnder();
    // Still rising (switched on and not yet at the end of its time).
    bool rising() const;

    template <class V>
    void Fields(V& v) {
        v.Field("_Rise", rise);
        v.Field("_Time", time);
        v.Field("_Line", line);
        v.Field("_StackTime", stackTime);
        v.Field("_MaxStack", maxStack);
    }

private:
    void Place();
    // Its own animations, ended by their handles when the copy is spawned again: a kill by target would
    // walk every animation alive, once per text of a burst.
    platform::Tween rise_, fade_, stack_;
    float baseY_ = 0.0f, risen_ = 0.0f, stacked_ = 0.0f;
    int slots_ = 0;
};

}  // namespace game
