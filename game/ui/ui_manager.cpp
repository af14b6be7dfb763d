#include "game/ui/ui_manager.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "game/audio/sound_manager.h"
#include "game/crowd/player_controller.h"
#include "game/flow/data_strings.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/ui/show.h"
#include "game/util/time_scale.h"
#include "platform/runtime/time.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"

namespace game {

using platform::Settings;

namespace {
// Game time is a double, the flash's end a float: a contact's end that the float rounded up a hair
// must not keep the flash on a frame longer.
constexpr float kTimeTolerance = 1e-5f;
}  // namespace

void UIManager::Start() {
    // Shown, not stored again: loading a level writes nothing.
    shownCoins_ = std::max(0, Settings::GetInt(DataStrings::money, DataDefaults::Money));
    ShowText(coinsTxt.Get(), shownCoins_);
    colorEffectImgs.clear();
    if (platform::GameObject* effect = wrongColorEffect.Get())
        for (platform::Transform* child : effect->transform()->children())
            if (auto* image = child->gameObject()->GetComponent<platform::UIImage>())
                colorEffectImgs.emplace_back(image);
    defaultFade = colorEffectImgs.empty() ? 0.0f : colorEffectImgs.front()->color.a;
    // The slide tutorial starts again at step 1 with every load of the level scene.
    slideTutCount = 1;
    Settings::SetInt(DataStrings::slideTutorialCount, 1);
    if (platform::GameObject* screen = startScreen.Get(); screen && screen->activeSelf() && platform::Trace::Enabled())
        platform::Trace::Emit("panel", {{"name", screen->name}, {"on", true}});
}

void UIManager::Update() {
    GameController* session = GameController::Instance.Get();
    if (session && session->state == GameState::Gameplay) {
        PlayerController* runner = PlayerController::Instance.Get();
        const float z = runner ? runner->transform()->position().z : 0.0f;
        UpdateLevelProgress(finishLineDist == 0.0f ? 1.0f : z / finishLineDist);
    }
    if (lastEffectTime > platform::Time::time() + kTimeTolerance)
        ShowEffect();
    else if (effectActive)
        HideEffect();
}

void UIManager::UpdateLevelProgress(float progress) {
    const float p = std::clamp(progress, 0.0f, 1.0f);
    if (platform::UIImage* bar = levelProgressImg.Get()) platform::Tweens::Fill(bar, p, 0.01f);
    if (platform::RectTransform* marker = levelProgressIndicator.Get())
        platform::Tweens::AnchorPosX(marker, progressIndicatorExtent.min + p * progressIndicatorExtent.range(), 0.01f);
}

// ---------------------------------------------------------------------------------------------------
// The costly-contact flash

void UIManager::OnWrongColorCollected() {
    lastEffectTime = platform::Time::time() + effectTime;
    if (!effectActive && platform::Trace::Enabled()) platform::Trace::Emit("flash", {{"on", true}});
    ShowEffect();
    effectActive = true;
    if (platform::GameObject* effect = wrongColorEffect.Get()) effect->SetActive(true);
}

void UIManager::ShowEffect() {
    if (effectActive) return;
    for (auto& ref : colorEffectImgs) {
        platform::UIImage* image = ref.Get();
        if (!image) continue;
        platform::Tweens::Kill(image);
        image->color.a = 0.0f;
        platform::Sequence fade = platform::Tweens::NewSequence();
        fade.Append(platform::Tweens::Fade(image, defaultFade, effectTime));
        fade.Append(platform::Tweens::Fade(image, 0.0f, effectTime));
        fade.SetLoops(-1);
    }
}

void UIManager::HideEffect() {
    effectActive = false;
    for (auto& ref : colorEffectImgs)
        if (platform::UIImage* image = ref.Get()) platform::Tweens::Kill(image);
    if (platform::GameObject* effect = wrongColorEffect.Get()) effect->SetActive(false);
    if (platform::Trace::Enabled()) platform::Trace::Emit("flash", {{"on", false}});
}

void UIManager::AllyCollectFeedback(const std::string& txt) {
    platform::Text* line = allyCollectFeedback.Get();
    if (!line) return;
    ShowText(line, txt);
    if (platform::Transform* holder = line->transform()->parent()) {
        holder->gameObject()->SetActive(false);
        holder->gameObject()->SetActive(true);
    }
    if (platform::Trace::Enabled()) platform::Trace::Emit("feedback", {{"text", txt}});
}

// ---------------------------------------------------------------------------------------------------
// The slide tutorial

int UIManager::TutorialComplete() const { return Settings::GetInt(DataStrings::tutorial, DataDefaults::Tutorial); }

void UIManager::ShowSlideTutorial() {
    if (TutorialComplete() == 1) return;
    if (slideTutCount <= 4) {
        if (platform::GameObject* parent = slideTutScreenParent.Get()) {
            int position = 1;
            for (platform::Transform* child : parent->transform()->children())
                ShowPanel(child->gameObject(), position++ == slideTutCount);
        }
        if (PlayerController* runner = PlayerController::Instance.Get()) {
            if (slideTutCount == 1 || slideTutCount == 4)
                runner->swipeDownTut = true;
            else
                runner->swipeUpTut = true;
        }
    }
    SetTimeScale(0.0f);
    if (platform::Trace::Enabled()) platform::Trace::Emit("tutorial", {{"step", slideTutCount}, {"done", false}});
}

void UIManager::CompleteSlideTutorial() {
    ++slideTutCount;
    if (platform::GameObject* parent = slideTutScreenParent.Get())
        for (platform::Transform* child : parent->transform()->children()) ShowPanel(child->gameObject(), false);
    Settings::SetInt(DataStrings::slideTutorialCount, slideTutCount);
    if (slideTutCount > 4) Settings::SetInt(DataStrings::tutorial, 1);
    SetTimeScale(1.0f);
    if (platform::Trace::Enabled()) platform::Trace::Emit("tutorial", {{"step", slideTutCount - 1}, {"done", true}});
}

// ---------------------------------------------------------------------------------------------------
// Level set-up, the start screen, score and coins

void UIManager::SetValues() {
    if (LevelManager* levels = LevelManager::Instance.Get())
        ShowText(currentLevelInProgress.Get(), levels->externalLevel);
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

void UIManager::DisableStartScreen() { ShowPanel(startScreen.Get(), false); }

void UIManager::UpdateScore(int score) { ShowText(scoreTxt.Get(), score); }

void UIManager::UpdateCoins(int balance) {
    shownCoins_ = std::max(0, balance);
    ShowText(coinsTxt.Get(), shownCoins_);
    Settings::SetInt(DataStrings::money, shownCoins_);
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
// ---------------------------------------------------------------------------------------------------
// The end screens and their buttons

void UIManager::OnLevelFailed() {
    ShowPanel(levelFailPanel.Get(), true);
    if (platform::Trace::Enabled()) platform::Trace::Emit("screen", {{"screen", "fail"}});
}

void UIManager::OnLevelCompleted(float multiplier) {
    // The reward sequence joins this screen later; for now the screen and its multiplier.
    lastMultiplier_ = multiplier;
    ShowPanel(levelCompletePanel.Get(), true);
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

void UIManager::OnGamePaused() { SetTimeScale(0.01f); }

void UIManager::OnGameResumed() { SetTimeScale(1.0f); }

void UIManager::TurnOffAfterTime(platform::GameObject* obj) {
    if (obj) StartCoroutine(TurnOff(platform::Ref<platform::GameObject>(obj)));
}

platform::Coroutine UIManager::TurnOff(platform::Ref<platform::GameObject> obj) {
    co_await platform::WaitForSeconds(1.0f);
    if (platform::GameObject* o = obj.Get()) o->SetActive(false);
}

}  // namespace game
