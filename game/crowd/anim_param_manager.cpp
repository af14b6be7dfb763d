/*
 * Picks the trigger names at each call: the registered component's when there is one, otherwise a
 * lazily built default set.
 */
#include "game/crowd/anim_param_manager.h"

namespace game {

platform::Ref<AnimParamManager> AnimParamManager::Instance;

const AnimParamManager& AnimParamManager::Names() {
    static const AnimParamManager defaults;
    const AnimParamManager* scene = Instance.Get();
    return scene ? *scene : defaults;
}

}  // namespace game
