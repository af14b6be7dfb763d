#include "game/ui/ui_manager.h"

#include <charconv>
#include <string>

#include "game/audio/sound_manager.h"
#include "game/crowd/player_controller.h"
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

void UIManager::ShowSlideTutorial() {
    if (TutorialComplete() == 1) return;
    if (slideTutCount <= 4) {
        if (platform::GameObject* parent = slideTutScreenParent.Get()) {
            int position = 1;
            for (platform::Transform* child : parent->transform()->children())
                child->gameObject()->SetActive(position++ == slideTutCount);
        }
        if (PlayerController* runner = PlayerController::Instance.Get()) {
            if (slideTutCount == 1 || slideTutCount == 4)
                runner->swipeDownTut = true;
            else
                runner->swipeUpTut = true;
        }
    }
    platform::Time::SetTimeScale(0.0f);
    if (platform::Trace::Enabled()) platform::Trace::Emit("tutorial", {{"step", slideTutCount}, {"done", false}});
}

void UIManager::CompleteSlideTutorial() {
    if (platform::GameObject* parent = slideTutScreenParent.Get())
        for (platform::Transform* child : parent->transform()->children()) child->gameObject()->SetActive(false);
    ++slideTutCount;
    Settings::SetInt(DataStrings::slideTutorialCount, slideTutCount);
    if (slideTutCount > 4) Settings::SetInt(DataStrings::tutorial, 1);
    platform::Time::SetTimeScale(1.0f);
    if (platform::Trace::Enabled()) platform::Trace::Emit("tutorial", {{"step", slideTutCount - 1}, {"done", true}});
}

void UIManager::Update() {
    // The flash's fading images come with the screens; here it is on, and off once its time is over.
    if (lastEffectTime > platform::Time::time() || !effectActive) return;
    effectActive = false;
    if (platform::GameObject* effect = wrongColorEffect.Get()) effect->SetActive(false);
    if (platform::Trace::Enabled()) platform::Trace::Emit("flash", {{"on", false}});
}

void UIManager::OnWrongColorCollected() {
    lastEffectTime = platform::Time::time() + effectTime;
    if (!effectActive && platform::Trace::Enabled()) platform::Trace::Emit("flash", {{"on", true}});
    effectActive = true;
    if (platform::GameObject* effect = wrongColorEffect.Get()) effect->SetActive(true);
}

void UIManager::AllyCollectFeedback(const std::string& txt) {
    platform::Text* line = allyCollectFeedback.Get();
    if (!line) return;
    line->text = txt;
    if (platform::Transform* holder = line->transform()->parent()) {
        holder->gameObject()->SetActive(false);
        holder->gameObject()->SetActive(true);
    }
    if (platform::Trace::Enabled()) platform::Trace::Emit("feedback", {{"text", txt}});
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

void UIManager::AnimateCoinInGP(const glm::vec3& /*position*/) {
    // The counter holds the balance; one it cannot read falls back to the stored balance rather than
    // counting from 0 and writing that over it.
    int shown = Settings::GetInt(DataStrings::money, DataDefaults::Money);
    if (const platform::Text* label = coinsTxt.Get()) {
        int value = 0;
        const std::string& text = label->text;
        if (auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            ec == std::errc() && end == text.data() + text.size())
            shown = value;
    }
    UpdateCoins(shown + 1);
    if (SoundManager* sound = SoundManager::Instance.Get()) {
        if (platform::AudioSource* music = sound->audioSource.Get())
            music->PlayOneShot(sound->itemCollect, static_cast<float>(sound->sfxVolume));
        if (sound->vibration) sound->PlayVibration(HapticTypes::LightImpact);
    }
    if (platform::Trace::Enabled()) platform::Trace::Emit("coin", {{"balance", shown + 1}});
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
