#include "game/crowd/ally_char_controller.h"

#include "game/runner/marker_manager.h"
#include "platform/scene/game_object.h"
#include "platform/services/trace.h"

namespace game {

void AllyCharController::Awake() { RefreshComponents(); }

void AllyCharController::RefreshComponents() {
    rb = GetComponent<platform::Rigidbody>();
    marker = GetComponent<MarkerManager>();
}

void AllyCharController::RunAnim() {
    lastTrigger_ = "Run";
    if (platform::Trace::Enabled()) platform::Trace::Emit("anim", {{"object", name()}, {"trigger", lastTrigger_}});
}

void AllyCharController::SetColor(const std::string& newColor) {
    if (!newColor.empty()) color = newColor;
}

void AllyCharController::OnLevelFailed() { frozen_ = true; }

}  // namespace game
