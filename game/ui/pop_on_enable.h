// PopOnEnable: a screen element that pops in each time it is switched on: its scale grows from
// _FromScale to 1 over _PopTime, it stays for _HoldTime, then its labels fade out over _FadeTime.
// Switching it off and on again restarts the pop from the beginning (the HUD's feedback line is shown
// that way), and switching it off ends its animations.
#pragma once

#include "platform/scene/component.h"

namespace game {

class PopOnEnable : public platform::Component {
public:
    float fromScale = 0.6f;
    float popTime = 0.25f;
    float holdTime = 0.7f;
    float fadeTime = 0.3f;

    void OnEnable() override;
    void OnDisable() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_FromScale", fromScale);
        v.Field("_PopTime", popTime);
        v.Field("_HoldTime", holdTime);
        v.Field("_FadeTime", fadeTime);
    }
};

}  // namespace game
