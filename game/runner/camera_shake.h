// CameraShake: jitters the camera for a moment when something hits the crowd. A request names a kind;
// the first row of the kind table with that kind gives the length, strength and fade speed. Only the
// shaken object's own local position changes (the rig above it follows the runner), and it is pinned to
// its resting place in every frame without a shake.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "game/runner/cam_shake_class.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

class CameraShake : public platform::Component {
public:
    std::vector<CamShakeClass> camShakeList;
    platform::Ref<platform::Transform> camTransform;
    // Current shake; throwables start one by setting shakeDuration directly.
    float shakeDuration = 0.0f;
    float shakeAmount = 0.7f;
    float decreaseFactor = 1.0f;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    // Starts (or restarts) a shake of that kind; a kind without a row does nothing.
    void ShakeCamera(CameraShakeType type);

    const glm::vec3& restingPosition() const { return originalPos; }

    template <class V>
    void Fields(V& v) {
        v.Field("CamShakeList", camShakeList);
        v.Field("camTransform", camTransform);
        v.Field("shakeDuration", shakeDuration);
        v.Field("shakeAmount", shakeAmount);
        v.Field("decreaseFactor", decreaseFactor);
    }

private:
    glm::vec3 originalPos{0.0f};
};

}  // namespace game
