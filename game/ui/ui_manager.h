// UIManager: everything on screen during a level: the start screen, the level number by the progress
// bar, the coin balance, the fail and level-complete screens, and the buttons that lead back to the
// session. One per level scene, reached as GameController::Instance->uiManager.
#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace game {

class UIManager : public platform::Component {
public:
    platform::Ref<platform::GameObject> startScreen;
    platform::Ref<platform::GameObject> levelCompletePanel;
    platform::Ref<platform::GameObject> levelFailPanel;
    platform::Ref<platform::Text> scoreTxt;
    platform::Ref<platform::Text> allyCollectFeedback;
    platform::Ref<platform::GameObject> wrongColorEffect;
    float lastEffectTime = 0.0f;
    float effectTime = 0.05f;
    bool effectActive = false;
    platform::Ref<platform::Text> currentLevelInProgress;
    float finishLineDist = 0.0f;
    platform::Ref<platform::Text> coinsTxt;
    platform::Ref<platform::GameObject> slideTutScreenParent;

    void Start() override;
    void Update() override;

    // Level set-up: show the level number and remember the finish line's depth.
    void SetValues();
    void StartLevel();
    void DisableStartScreen();
    void UpdateScore(int score);
    void UpdateCoins(int balance);
    // A coin picked up at `position` (world): the counter and the stored balance count it at once, the
    // pickup sound plays on the music source, and a light haptic when vibration is on.
    void AnimateCoinInGP(const glm::vec3& position);
    void OnLevelFailed();
    void OnLevelCompleted(float multiplier);
    void OnLevelContinue();
    void OnLevelRetry();
    void OnLevelReset();
    void OnGamePaused();
    void OnGameResumed();

    // The costly-contact flash: on now, and until _EffectTime after the latest call.
    void OnWrongColorCollected();
    // The feedback line shows `txt`, its holder switched off and on again so its animation restarts.
    void AllyCollectFeedback(const std::string& txt);

    // --- the slide tutorial (the screens themselves come with the tutorial screens) ---
    // The stored "Tutorial" value: non-zero once the slide tutorial was completed.
    int TutorialComplete() const;
    // The tutorial step now due, 1 to 4 (5 once all are done).
    int SlideTutCount() const { return slideTutCount; }
    void SetSlideTutCount(int count) { slideTutCount = count; }
    // Shows the due step's screen, tells the runner which swipe it expects and stops game time (nothing
    // once the tutorial is stored as done).
    void ShowSlideTutorial();
    // Closes the due step: its screen goes, the count rises and is stored, the last step stores the
    // tutorial as done, and game time runs again.
    void CompleteSlideTutorial();

    float lastMultiplier() const { return lastMultiplier_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_StartScreen", startScreen);
        v.Field("_LevelCompletePanel", levelCompletePanel);
        v.Field("_LevelFailPanel", levelFailPanel);
        v.Field("_ScoreTxt", scoreTxt);
        v.Field("_AllyCollectFeedback", allyCollectFeedback);
        v.Field("_WrongColorEffect", wrongColorEffect);
        v.Field("_EffectTime", effectTime);
        v.Field("_CurrentLevelInProgress", currentLevelInProgress);
        v.Field("_FinishLineDist", finishLineDist);
        v.Field("_CoinsTxt", coinsTxt);
        v.Field("_SlideTutScreenParent", slideTutScreenParent);
        v.Action("StartLevel", &UIManager::StartLevel);
        v.Action("DisableStartScreen", &UIManager::DisableStartScreen);
        v.Action("OnLevelContinue", &UIManager::OnLevelContinue);
        v.Action("OnLevelRetry", &UIManager::OnLevelRetry);
        v.Action("OnLevelReset", &UIManager::OnLevelReset);
        v.Action("OnGamePaused", &UIManager::OnGamePaused);
        v.Action("OnGameResumed", &UIManager::OnGameResumed);
    }

private:
    float lastMultiplier_ = 0.0f;
    int slideTutCount = 1;
};

}  // namespace game
