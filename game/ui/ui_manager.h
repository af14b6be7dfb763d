// UIManager: everything on screen during a level: the start screen, the running score, the progress bar
// with the level number, the coin balance, the costly-contact flash, the feedback line, the slide
// tutorial, and the fail and level-complete screens with the buttons that lead back to the session.
// One per level scene, reached as GameController::Instance->uiManager; the session and the run know it
// only as LevelScreens (game/flow/level_screens.h).
//
// Lifecycle: Start (before the first frame) shows the stored balance, collects the flash images and
// restarts the tutorial at step 1; SetValues runs at level set-up; Update moves the bar (during
// Gameplay) and ends the flash. Every label it writes and every screen it switches goes through
// game/util/show.h, so the trace tells them.
//
// The coin label always shows the balance as a decimal integer, and "Money" is stored with every value
// it is given (UpdateCoins); the balance never goes below 0.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/flow/level_screens.h"
#include "game/util/range_values.h"
#include "platform/core/coroutine.h"
#include "platform/scene/component.h"
#include "platform/tween/tween.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace game {

class UIManager : public LevelScreens {
public:
    platform::Ref<platform::GameObject> startScreen;
    platform::Ref<platform::GameObject> levelCompletePanel;
    platform::Ref<platform::GameObject> levelFailPanel;
    platform::Ref<platform::Text> scoreTxt;
    platform::Ref<platform::Text> totalEndScore;
    platform::Ref<platform::Text> allyCollectFeedback;
    platform::Ref<platform::Text> levelNumberText;
    platform::Ref<platform::Text> levelScoreTxt;
    platform::Ref<platform::Text> multiplierTxt;
    platform::Ref<platform::RectTransform> coinImgInLevelComplete;
    platform::Ref<platform::GameObject> wrongColorEffect;
    // The flash's images, the children's of wrongColorEffect in child order (filled at Start).
    std::vector<platform::Ref<platform::UIImage>> colorEffectImgs;
    float lastEffectTime = 0.0f;
    float effectTime = 0.05f;
    float defaultFade = 0.0f;
    bool effectActive = false;
    platform::Ref<platform::UIImage> levelProgressImg;
    platform::Ref<platform::RectTransform> levelProgressIndicator;
    MinMaxFloat progressIndicatorExtent;
    platform::Ref<platform::Text> currentLevelInProgress;
    float finishLineDist = 0.0f;
    platform::Ref<platform::RectTransform> coinsImg;
    platform::Ref<platform::Text> coinsTxt;
    platform::Ref<platform::GameObject> coinAnimObj;
    float coinAnimateTime = 0.0f;
    platform::Ref<platform::GameObject> slideTutScreenParent;
    // The level-complete screen's stars, left to right, and the colours of one earned and one not
    // (game/flow/level_par.h).
    std::vector<platform::Ref<platform::Text>> stars;
    platform::Color starColor{1.0f, 0.78f, 0.24f, 1.0f};
    platform::Color starDimColor{1.0f, 1.0f, 1.0f, 0.2f};
    // The menu's (pause) button, taken off the screen while an end panel is up.
    platform::Ref<platform::GameObject> menuButton;

    void Start() override;
    void Update() override;

    // Level set-up: show the level number and remember the finish line's depth.
    void SetValues() override;
    // The start screen's button: starts the run (nothing while it already runs); the screen leaves a
    // second of game time later.
    void StartLevel();
    void DisableStartScreen();
    void UpdateScore(int score) override;
    // The coin label shows the balance and "Money" stores it (a balance below 0 is shown and stored as 0).
    void UpdateCoins(int balance) override;
    // The balance the coin label shows.
    int shownCoins() const { return shownCoins_; }
    void OnLevelFailed() override;
    // The level-complete screen and its reward: the title, "X " and the factor, the score counted to
    // the reward, the reward added to "Money" at once, then a ring of 20 coins flying one by one to the
    // HUD counter while it ticks up to the new balance. The factor is the final tile's multiplier plus
    // the bought multiplier levels (IncrementalSystem), rounded to hundredths.
    void OnLevelCompleted(float multiplier) override;
    // A coin picked up during play: it flies from its place on the screen to the counter, which counts
    // it at once (label and "Money"), with the pickup sound and a light haptic.
    void AnimateCoinInGP(const glm::vec3& position) override;
    // A purchase's flourish: a handful of interface coins burst out of `from` (a card) and vanish.
    void BurstCoins(const platform::RectTransform& from) override;
    // The reward for a score at this factor: the factor rounded to hundredths, times the score, in
    // integers (1.3 x 90 = 117, where float arithmetic gives 116.99999), truncated toward zero; a score
    // below 0 earns nothing.
    static int RewardFor(float factor, int score);
    // The reward of the presentation under way (the score it counts from, the reward it counts to).
    int rewardScore() const { return score_; }
    int rewardTotal() const { return totalScore_; }
    // The stars the level-complete screen shows (0 to 3).
    int starsEarned() const { return stars_; }
    void OnLevelContinue();
    void OnLevelRetry();
    void OnLevelReset();
    // The HUD's pause creeps at a hundredth of full speed (the menu's pause stops time: GUIManager).
    void OnGamePaused();
    void OnGameResumed();
    // Switches `obj` off a second of game time later.
    void TurnOffAfterTime(platform::GameObject* obj);

    // The progress bar: fill and marker follow `progress` (limited to 0..1) within 0.01 s.
    void UpdateLevelProgress(float progress);
    // The costly-contact flash: on now, and until _EffectTime after the latest call, fading its images
    // up to defaultFade and back every _EffectTime.
    void OnWrongColorCollected() override;
    // The feedback line shows `txt`, its holder switched off and on again so its animation restarts.
    void AllyCollectFeedback(const std::string& txt) override;

    // --- the slide tutorial ---
    // The stored "Tutorial" value: non-zero once the slide tutorial was completed.
    int TutorialComplete() const override;
    // The tutorial step now due, 1 to 4 (5 once all are done).
    int SlideTutCount() const override { return slideTutCount; }
    void SetSlideTutCount(int count) { slideTutCount = count; }
    // Shows the due step's screen, tells the runner which swipe it expects and stops game time (nothing
    // once the tutorial is stored as done).
    void ShowSlideTutorial() override;
    // Closes the due step: its screen goes, the count rises and is stored, the last step stores the
    // tutorial as done, and game time runs again.
    void CompleteSlideTutorial() override;
    // A step is on the screen, holding time still until its swipe.
    bool SlideTutorialWaiting() const override { return stepWaiting_; }
    // The menu's pause is on (GUIManager, on the same object).
    bool MenuOpen() const override;

    float lastMultiplier() const { return lastMultiplier_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_StartScreen", startScreen);
        v.Field("_LevelCompletePanel", levelCompletePanel);
        v.Field("_LevelFailPanel", levelFailPanel);
        v.Field("_ScoreTxt", scoreTxt);
        v.Field("_TotalEndScore", totalEndScore);
        v.Field("_AllyCollectFeedback", allyCollectFeedback);
        v.Field("_LevelNumberText", levelNumberText);
        v.Field("_LevelScoreTxt", levelScoreTxt);
        v.Field("_MultiplierTxt", multiplierTxt);
        v.Field("_CoinImgInLevelComplete", coinImgInLevelComplete);
        v.Field("_WrongColorEffect", wrongColorEffect);
        v.Field("_LastEffectTime", lastEffectTime);
        v.Field("_EffectTime", effectTime);
        v.Field("_LevelProgressImg", levelProgressImg);
        v.Field("_LevelProgressIndicator", levelProgressIndicator);
        v.Field("_ProgressIndicatorExtent", progressIndicatorExtent);
        v.Field("_CurrentLevelInProgress", currentLevelInProgress);
        v.Field("_FinishLineDist", finishLineDist);
        v.Field("_CoinsImg", coinsImg);
        v.Field("_CoinsTxt", coinsTxt);
        v.Field("_CoinAnimObj", coinAnimObj);
        v.Field("_CoinAnimateTime", coinAnimateTime);
        v.Field("_SlideTutScreenParent", slideTutScreenParent);
        v.Field("_Stars", stars);
        v.Field("_StarColor", starColor);
        v.Field("_StarDimColor", starDimColor);
        v.Field("_MenuButton", menuButton);
        v.Field("_slideTutCount", slideTutCount);
        v.Action("StartLevel", &UIManager::StartLevel);
        v.Action("DisableStartScreen", &UIManager::DisableStartScreen);
        v.Action("OnLevelContinue", &UIManager::OnLevelContinue);
        v.Action("OnLevelRetry", &UIManager::OnLevelRetry);
        v.Action("OnLevelReset", &UIManager::OnLevelReset);
        v.Action("OnGamePaused", &UIManager::OnGamePaused);
        v.Action("OnGameResumed", &UIManager::OnGameResumed);
    }

private:
    // An end panel covers the screen: the pause button would freeze it under "PAUSED".
    void HideMenuButton();
    // The start screen fades out over its first 0.3 s after the tap; switched off, it gets its
    // opacities back for the next showing.
    void FadeStartScreen();
    void RestoreStartScreen();
    // Fades every flash image up and down without end (nothing while the flash is already on).
    void ShowEffect();
    void HideEffect();
    platform::Coroutine TurnOff(platform::Ref<platform::GameObject> obj);
    void CountReward();
    void FlyRewardCoins();
    platform::Coroutine AnimateCoins(glm::vec2 start, glm::vec2 target);
    platform::Coroutine AnimateMoneyIncrease(float extraMoney);
    // A coin from "UIPool", switched on, its animations stopped and its pivot on `screenPoint`.
    platform::RectTransform* SpawnCoinAt(glm::vec2 screenPoint);
    void ReturnCoinLater(platform::GameObject* coin, float seconds);
    glm::vec2 CentreOf(const platform::Ref<platform::RectTransform>& rect) const;

    float lastMultiplier_ = 0.0f;
    int slideTutCount = 1;
    bool stepWaiting_ = false;
    int shownCoins_ = 0;
    int score_ = 0;       // the presentation's score, counted toward
    int totalScore_ = 0;  // the reward
    int stars_ = 0;       // earned on the level-complete screen
    bool coinWarned_ = false;
    // In the objects' memory: filled at the start tap.
    platform::ObjectList<std::pair<platform::Ref<platform::UIImage>, float>> fadedImages_;
    platform::ObjectList<std::pair<platform::Ref<platform::Text>, float>> fadedTexts_;
    platform::ObjectList<platform::Tween> startFades_;
};

}  // namespace game
