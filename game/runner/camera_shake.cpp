/*
 * Jitters a transform about its resting place while shakeDuration is above zero, then puts it
 * back. Awake settles which transform, OnEnable records its resting place, and ShakeCamera only
 * loads the values that Update spends.
 */
#include "game/runner/camera_shake.h"

#include "platform/core/random.h"
#include "platform/runtime/time.h"
#include "platform/services/trace.h"

namespace game {

void CameraShake::Awake() {
    if (!camTransform) camTransform = transform();
}

void CameraShake::OnEnable() {
    if (platform::Transform* t = camTransform.Get()) originalPos = t->localPosition();
}

void CameraShake::ShakeCamera(CameraShakeType type) {
    for (const CamShakeClass& row : camShakeList) {
        if (row.type != type) continue;
        shakeDuration = row.camShakeSO.shakeDuration;
        shakeAmount = row.camShakeSO.shakeAmount;
        decreaseFactor = row.camShakeSO.decreaseFactor;
        if (platform::Trace::Enabled()) platform::Trace::Emit("shake", {{"kind", platform::EnumNameOf(type)}});
        return;
    }
}

void CameraShake::Update() {
    platform::Transform* t = camTransform.Get();
    if (shakeDuration > 0.0f) {
        // Each offset starts from originalPos, not from the present place, so the jitter never
        // adds up to a drift.
        if (t) t->SetLocalPosition(originalPos + platform::Random::InsideUnitSphere() * shakeAmount);
        // A duration of 0.2 with a factor of 2 lasts about 0.1 s.
        shakeDuration -= platform::Time::deltaTime() * decreaseFactor;
    } else {
        shakeDuration = 0.0f;
        if (t) t->SetLocalPosition(originalPos);
    }
}

}  // namespace game
