// CameraShakeSO: one shake profile (how long, how strong, how fast it fades). Written inline in the
// shake component's kind table of the scene file; one profile may be copied to several kinds.
#pragma once

namespace game {

struct CameraShakeSO {
    float shakeDuration = 0.0f;   // seconds at fade speed 1
    float shakeAmount = 0.7f;     // largest offset from the resting place, local units
    float decreaseFactor = 1.0f;  // how fast the remaining time runs down

    template <class V>
    void Fields(V& v) {
        v.Field("shakeDuration", shakeDuration);
        v.Field("shakeAmount", shakeAmount);
        v.Field("decreaseFactor", decreaseFactor);
    }
};

}  // namespace game
