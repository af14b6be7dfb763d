// ReturnToPool: each time its object is switched on (for a pooled object: each spawn), DespawnToPool is
// scheduled _Time seconds of game time later and returns the object to the pool named _Pool. The clock
// starts afresh with every spawn, so a copy returned early and spawned again gets its full time.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace game {

class ReturnToPool : public platform::Component {
public:
    std::string pool;
    float time = 0.0f;

    void OnEnable() override;
    void DespawnToPool();

    template <class V>
    void Fields(V& v) {
        v.Field("_Pool", pool);
        v.Field("_Time", time);
        v.Action("DespawnToPool", &ReturnToPool::DespawnToPool);
    }
};

}  // namespace game
