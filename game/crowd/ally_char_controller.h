// AllyCharController: a humanoid that can belong to the crowd: the runner's own body, the waiting
// allies along the track and the copies made when the crowd grows. Carries the character's colour.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace game {

class AllyCharController : public platform::Component {
public:
    std::string color;
    float speed = 0.0f;
    bool useTimeOffset = false;
    float timeOffset = 0.0f;

    // Takes a new colour name (when given) for the body.
    void SetColor(const std::string& newColor = "");
    // Freezes the character where it stands.
    void OnLevelFailed();

    bool frozen() const { return frozen_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_Color", color);
        v.Field("_Speed", speed);
        v.Field("useTimeOffset", useTimeOffset);
        v.Field("timeOffset", timeOffset);
    }

private:
    bool frozen_ = false;
};

}  // namespace game
