// AnimatorSystem: advances every enabled Animator once a frame at the engine's Animate step (after
// Update, before LateUpdate; SystemOrder::Animation, after the value animations), by the frame's game
// time. An engine gets one the first time an Animator is enabled under it, so nothing else has to set
// it up.
#pragma once

#include "platform/runtime/engine.h"

namespace platform {

class AnimatorSystem final : public EngineSystem {
public:
    // The engine's system, added on first use.
    static AnimatorSystem& Of(Engine& engine);

    void Animate(const FrameInfo& frame) override;
};

}  // namespace platform
