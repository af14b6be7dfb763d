// RotateObj: turns its object through _Steps one after another (each a turn to `rot`, the shortest way,
// over `time` with its ease), as one sequence; with _Loop the sequence repeats without end, each time
// from the orientation the object had when it began. Started before the first frame when _AnimateAtStart is set, else
// by a call of AnimateObject (a second call runs a second sequence alongside the first).
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "game/dressing/move_space.h"
#include "platform/scene/component.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

namespace game {

class RotateObj : public platform::Component {
public:
    struct AnimStep {
        platform::Ease ease = platform::Ease::InOutSine;
        float time = 0.0f;
        glm::vec3 rot{0.0f};

        template <class V>
        void Fields(V& v) {
            v.Field("_Ease", ease);
            v.Field("time", time);
            v.Field("rot", rot);
        }
    };

    MoveSpace moveSpace = MoveSpace::Local;
    bool animateAtStart = true;
    bool loop = true;
    std::vector<AnimStep> steps;

    void Start() override;
    void AnimateObject();

    template <class V>
    void Fields(V& v) {
        v.Field("_MoveSpace", moveSpace);
        v.Field("_AnimateAtStart", animateAtStart);
        v.Field("_Loop", loop);
        v.Field("_Steps", steps);
        v.Action("AnimateObject", &RotateObj::AnimateObject);
    }
};

}  // namespace game
