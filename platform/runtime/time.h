// Time: the game's view of the engine clock.
//
// Contract: time() is game time in seconds (the fixed time while a fixed step runs); deltaTime() is the
// scaled length of this frame (the fixed step length inside a fixed step); the unscaled values follow real
// (or, headless, virtual) time and ignore the time scale. Fixed steps are 0.02 s of game time.
#pragma once

#include "platform/runtime/engine.h"

namespace platform {

class Time {
public:
    static float time() { return static_cast<float>(Engine::Current().time()); }
    static double timeAsDouble() { return Engine::Current().time(); }
    static float deltaTime() { return Engine::Current().deltaTime(); }
    static float fixedDeltaTime() { return Engine::Current().fixedDeltaTime(); }
    static float unscaledTime() { return static_cast<float>(Engine::Current().unscaledTime()); }
    static float unscaledDeltaTime() { return Engine::Current().unscaledDeltaTime(); }
    static float timeScale() { return Engine::Current().timeScale(); }
    static void SetTimeScale(float scale) { Engine::Current().SetTimeScale(scale); }
    static long frameCount() { return Engine::Current().frameCount(); }
};

}  // namespace platform
