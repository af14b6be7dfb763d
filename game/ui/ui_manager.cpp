#include "game/ui/ui_manager.h"

#include <string>

#include "game/flow/data_strings.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "platform/runtime/time.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace game {

using platform::Settings;

void UIManager::Start() {
    if (platform::Text* coins = coinsTxt.Get())
        coins->text = std::to_string(Settings::GetInt(DataStrings::money, DataDefaults::Money));
    // The slide tutorial starts again at step 1 with every load of the level scene.
    Settings::SetInt(DataStrings::slideTutorialCount, 1);
}

int UIManager::TutorialComplete() const { return Settings::GetInt(DataStrings::tutorial, 0); }

void UIManager::CompleteSlideTutorial() {
    ++slideTutCount;
    Settings::SetInt(DataStrings::slideTutorialCount, slideTutCount);
    if (slideTutCount > 4) Settings::SetInt(DataStrings::tutorial, 1);
    platform::Time::SetTimeScale(1.0f);
    if (platform::Trace::Enabled()) platform::Trace::Emit("tutorial", {{"step", slideTutCount - 1}, {"done", true}});
}

void UIManager::SetValues() {
    if (platform::Text* label = currentLevelInProgress.Get())
        if (LevelManager* levels = LevelManager::Instance.Get()) label->text = std::to_string(levels->externalLevel);
    GameController* session = GameController::Instance.Get();
    if (session && session->currentLevelInfo && session->currentLevelInfo->finishLine)
        finishLineDist = session->currentLevelInfo->finishLine->transform()->position().z;
}

void UIManager::StartLevel() {
    GameController* session = GameController::Instance.Get();
    if (!session || session->state == GameState::Gameplay) return;
    // The start screen stays up for a second of game time after the tap.
    Invoke(&UIManager::DisableStartScreen, 1.0f);
    session->StartGame();
}

void UIManager::DisableStartScreen() {
    if (platform::GameObject* screen = startScreen.Get()) screen->SetActive(false);
}

void UIManager::UpdateScore(int score) {
    if (platform::Text* label = scoreTxt.Get()) label->text = std::to_string(score);
}

void UIManager::UpdateCoins(int balance) {
    if (platform::Text* label = coinsTxt.Get()) label->text = std::to_string(balance);
    Settings::SetInt(DataStrings::money, balance);
}

void UIManager::OnLevelFailed() {
    if (platform::GameObject* panel = levelFailPanel.Get()) panel->SetActive(true);
    if (platform::Trace::Enabled()) platform::Trace::Emit("screen", {{"screen", "fail"}});
}

void UIManager::OnLevelCompleted(float multiplier) {
    // The reward sequence joins this screen later; for now the screen and its multiplier.
    lastMultiplier_ = multiplier;
    if (platform::GameObject* panel = levelCompletePanel.Get()) panel->SetActive(true);
    if (platform::Trace::Enabled())
        platform::Trace::Emit("screen", {{"screen", "complete"}, {"multiplier", multiplier}});
}

void UIManager::OnLevelContinue() {
    if (GameController* session = GameController::Instance.Get()) session->GoToNextLevel();
}

void UIManager::OnLevelRetry() {
    if (GameController* session = GameController::Instance.Get()) session->Restart();
}

void UIManager::OnLevelReset() { OnLevelRetry(); }

void UIManager::OnGamePaused() { platform::Time::SetTimeScale(0.01f); }

void UIManager::OnGameResumed() { platform::Time::SetTimeScale(1.0f); }

}  // namespace game
