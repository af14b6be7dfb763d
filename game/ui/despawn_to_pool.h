// DespawnToPool: hands a pooled object (an interface coin) back to the pool named _PoolName _Time
// seconds of game time after Initialize. A second Initialize before then starts the time afresh, so
// an earlier schedule never returns a copy that was handed out again.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace game {

class DespawnToPool : public platform::Component {
public:
    float time = 5.0f;
    std::string poolName;

    void Initialize();
    void BackToPool();

    template <class V>
    void Fields(V& v) {
        v.Field("_Time", time);
        v.Field("_PoolName", poolName);
        v.Action("Initialize", &DespawnToPool::Initialize);
        v.Action("BackToPool", &DespawnToPool::BackToPool);
    }
};

}  // namespace game
