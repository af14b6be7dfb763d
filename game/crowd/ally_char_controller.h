// AllyCharController: a humanoid that can belong to the crowd: the runner's own body, the waiting
// allies along the track and the copies made when the crowd grows. Carries the character's colour.
#pragma once

#include <string>

#include "platform/physics/rigidbody.h"
#include "platform/scene/component.h"

namespace game {

class MarkerManager;

class AllyCharController : public platform::Component {
public:
    std::string color;
    platform::Ref<platform::Rigidbody> rb;
    float speed = 0.0f;
    platform::Ref<MarkerManager> marker;
    bool useTimeOffset = false;
    float timeOffset = 0.0f;

    void Awake() override;

    // Takes a new colour name (when given) for the body.
    void SetColor(const std::string& newColor = "");
    // Finds the body and the trail recorder again (the knock-back moves members by hand).
    void RefreshComponents();
    // Fires the run trigger.
    void RunAnim();
    // Freezes the character where it stands.
    void OnLevelFailed();

    bool frozen() const { return frozen_; }
    // The trigger fired last ("" before any): what the animation controller is asked to play.
    const std::string& lastTrigger() const { return lastTrigger_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_Color", color);
        v.Field("_Speed", speed);
        v.Field("useTimeOffset", useTimeOffset);
        v.Field("timeOffset", timeOffset);
    }

private:
    bool frozen_ = false;
    std::string lastTrigger_;
};

}  // namespace game
