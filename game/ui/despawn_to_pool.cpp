/*
 * Schedules the object's return to its pool and carries it out, looking the pool up by name only
 * when the return runs.
 */
#include "game/ui/despawn_to_pool.h"

#include "platform/core/log.h"
#include "platform/pool/object_pool.h"

namespace game {

void DespawnToPool::Initialize() {
    // Initialized at 0 s and again at 3 s with time 5, the object goes back at 8 s, not at 5 s.
    CancelInvoke(&DespawnToPool::BackToPool);
    Invoke(&DespawnToPool::BackToPool, time);
}

void DespawnToPool::BackToPool() {
    if (platform::ObjectPool* pool = platform::Pools::Get(poolName))
        pool->Despawn(gameObject());
    else
        platform::Log::WarningF("DespawnToPool on '{}': there is no pool named '{}'", gameObject()->name, poolName);
}

}  // namespace game
