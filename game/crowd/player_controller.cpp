#include "game/crowd/player_controller.h"

#include "game/audio/haptic_types.h"
#include "game/audio/sound_manager.h"
#include "game/crowd/ally_char_controller.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "platform/runtime/time.h"

namespace game {

platform::Ref<PlayerController> PlayerController::Instance;

void PlayerController::Awake() {
    if (!Instance) Instance = this;
    if (character) previousPlatPos = character->transform()->position();
    score = 0;
    allyChars.clear();
    if (mainChar) allyChars.push_back(mainChar);
}

void PlayerController::Start() {
    // After the crowd's own set-up: the casts of platform switching start where the body will be once
    // a switch has ended.
    boxcastSize = {charWidth, 0.1f, 0.2f};
    boxCenterOffset = {0.0f, 0.0f, switchAnimTime * forwardSpeed - 0.1f};
    if (platform::Text* label = playerCount.Get()) label->text = std::to_string(GetAllyCount());
}

void PlayerController::OnTriggerEnter(platform::Collider& other) {
    if (other.CompareTag("Blocker")) {
        if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayVibration(HapticTypes::Warning);
        StartCoroutine(KnockbackPlayer());
    } else if (other.CompareTag("FinishLine")) {
        if (finishLineReached) return;
        finishLineReached = true;
        forwardSpeed *= 2.0f;
    }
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
    if (AllyCharController* main = mainChar.Get()) main->RunAnim();
    GameController* session = GameController::Instance.Get();
    if (session && session->currentLevelInfo) currentPlatform = session->currentLevelInfo->startPlatform;
}

}  // namespace game
