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
    _AllyChars.clear();
    if (_MainChar) _AllyChars.push_back(_MainChar);
}

void PlayerController::FixedUpdate() {
    GameController* session = GameController::Instance.Get();
    if (!session || session->_State != GameState::Gameplay || !move) return;
    glm::vec3 p = transform()->position();
    p.z += _ForwardSpeed * platform::Time::fixedDeltaTime();
    transform()->SetPosition(p);
}

void PlayerController::SetLevel() {
    GameController* session = GameController::Instance.Get();
    if (!session || !session->_CurrentLevelInfo) return;
    SetColor(session->_CurrentLevelInfo->_Color);
}

void PlayerController::SetColor(const std::string& newColor) {
    if (!newColor.empty()) _Color = newColor;
    platform::Transform* holder = _AllyParent.Get();
    if (!holder) return;
    for (AllyCharController* character : holder->gameObject()->GetComponentsInChildren<AllyCharController>(false))
        character->_Color = _Color;
}

void PlayerController::OnStartLevel() {
    move = true;
    GameController* session = GameController::Instance.Get();
    if (session && session->_CurrentLevelInfo) _CurrentPlatform = session->_CurrentLevelInfo->_StartPlatform;
}

}  // namespace game
