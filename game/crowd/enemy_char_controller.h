// EnemyCharController: a character that costs the crowd a member on contact and freezes when the level fails.
#pragma once

#include "platform/scene/component.h"

namespace game {

class EnemyCharController : public platform::Component {
public:
    float speed = 0.0f;
    int stacks = 1;

    void OnLevelFailed() { frozen_ = true; }
    bool frozen() const { return frozen_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_Speed", speed);
        v.Field("_Stacks", stacks);
    }

private:
    bool frozen_ = false;
};

}  // namespace game
