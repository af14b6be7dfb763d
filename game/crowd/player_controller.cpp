#include "game/crowd/player_controller.h"

#include "game/crowd/ally_char_controller.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "platform/runtime/time.h"

namespace game {

platform::Ref<PlayerController> PlayerController::Instance;

void PlayerController::Awake() {
    if (!Instance) Instance = this;
    score = 0;
    allyChars.clear();
    if (mainChar) allyChars.push_back(mainChar);
}

void PlayerController::FixedUpdate() {
    GameController* session = GameController::Instance.Get();
    if (!session || session->state != GameState::Gameplay || !move) return;
    glm::vec3 p = transform()->position();
    p.z += forwardSpeed * platform::Time::fixedDeltaTime();
    transform()->SetPosition(p);
}

void PlayerController::SetLevel() {
    GameController* session = GameController::Instance.Get();
    if (!session || !session->currentLevelInfo) return;
    SetColor(session->currentLevelInfo->color);
}

void PlayerController::SetColor(const std::string& newColor) {
    if (!newColor.empty()) color = newColor;
    platform::Transform* holder = allyParent.Get();
    if (!holder) return;
    for (AllyCharController* ally : holder->gameObject()->GetComponentsInChildren<AllyCharController>(false))
        ally->color = color;
}

void PlayerController::OnStartLevel() {
    move = true;
    GameController* session = GameController::Instance.Get();
    if (session && session->currentLevelInfo) currentPlatform = session->currentLevelInfo->startPlatform;
}

}  // namespace game
