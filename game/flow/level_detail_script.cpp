/*
 * Lines the end system up with the finish line as the component awakes: it takes the finish line's
 * x and goes just beyond its z.
 */
#include "game/flow/level_detail_script.h"

#include "platform/core/log.h"
#include "platform/services/app.h"

namespace game {

void LevelDetailScript::Awake() {
    platform::GameObject* finish = finishLine.Get();
    if (!finish) {
        // Outside play a missing finish line is passed over without a message.
        if (platform::Application::IsPlaying())
            platform::Log::Error("There is no FinishLine set to this level: " + gameObject()->name);
        return;
    }
    platform::GameObject* end = endSystem.Get();
    if (!end) return;
    glm::vec3 f = finish->transform()->position();
    end->transform()->SetPosition({f.x, end->transform()->position().y, f.z + 1.0f});
}

}  // namespace game
