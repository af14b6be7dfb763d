// UIManager: everything on screen during a level: the start screen, the level number by the progress
// bar, the coin balance, the fail and level-complete screens, and the buttons that lead back to the
// session. One per level scene, reached as GameController::Instance->_UIManager.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace game {

class UIManager : public platform::Component {
public:
    platform::Ref<platform::GameObject> _StartScreen;
    platform::Ref<platform::GameObject> _LevelCompletePanel;
    platform::Ref<platform::GameObject> _LevelFailPanel;
    platform::Ref<platform::Text> _ScoreTxt;
    platform::Ref<platform::Text> _CurrentLevelInProgress;
    float _FinishLineDist = 0.0f;
    platform::Ref<platform::Text> _CoinsTxt;

    void Start() override;

    // Level set-up: show the level number and remember the finish line's depth.
    void SetValues();
    void StartLevel();
    void DisableStartScreen();
    void UpdateScore(int score);
    void UpdateCoins(int balance);
    void OnLevelFailed();
    void OnLevelCompleted(float multiplier);
    void OnLevelContinue();
    void OnLevelRetry();
    void OnLevelReset();
    void OnGamePaused();
    void OnGameResumed();

    float lastMultiplier() const { return lastMultiplier_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_StartScreen", _StartScreen);
        v.Field("_LevelCompletePanel", _LevelCompletePanel);
        v.Field("_LevelFailPanel", _LevelFailPanel);
        v.Field("_ScoreTxt", _ScoreTxt);
        v.Field("_CurrentLevelInProgress", _CurrentLevelInProgress);
        v.Field("_FinishLineDist", _FinishLineDist);
        v.Field("_CoinsTxt", _CoinsTxt);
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
};

}  // namespace game
