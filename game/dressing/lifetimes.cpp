// Objects that end their own lives: destroyed after a time, returned to their pool, switched off in play.
#include "game/dressing/destroy_by_time.h"
#include "game/dressing/return_to_pool.h"
#include "game/dressing/turn_off_at_runtime.h"
#include "platform/core/log.h"
#include "platform/pool/object_pool.h"
#include "platform/runtime/engine.h"
#include "platform/services/app.h"

namespace game {

void DestroyByTime::OnEnable() { platform::Destroy(gameObject(), time); }

void ReturnToPool::OnEnable() {
    CancelInvoke(&ReturnToPool::DespawnToPool);
    Invoke(&ReturnToPool::DespawnToPool, time);
}

void ReturnToPool::DespawnToPool() {
    platform::ObjectPool* target = platform::Pools::Get(pool);
    if (!target) {
        platform::Log::WarningF("ReturnToPool on '{}': there is no pool named '{}'", name(), pool);
        return;
    }
    target->Despawn(gameObject());
}

void TurnOffAtRuntime::Awake() {
    if (platform::Application::IsPlaying()) gameObject()->SetActive(false);
}

}  // namespace game
