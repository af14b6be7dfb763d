// HarmonicMotion: swings `pivot` like a pendulum about its own z axis, MaxAngleDeflection x
// sin(startTime x SpeedOfPendulum) degrees, every frame, on game time.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

class HarmonicMotion : public platform::Component {
public:
    float startTime = 0.0f;
    float maxAngleDeflection = 30.0f;
    float speedOfPendulum = 1.0f;
    platform::Ref<platform::Transform> pivot;

    void Update() override;

    template <class V>
    void Fields(V& v) {
        v.Field("startTime", startTime);
        v.Field("MaxAngleDeflection", maxAngleDeflection);
        v.Field("SpeedOfPendulum", speedOfPendulum);
        v.Field("pivot", pivot);
    }
};

}  // namespace game
