// GameController: the session of one level. Holds the session state, sets the created level up,
// switches waiting allies on as the runner nears them, and carries out start, completion, failure and
// leaving the level. One per level scene, published through Instance.
#pragma once

#include <vector>

#include "game/flow/characters.h"
#include "game/flow/game_state.h"
#include "game/flow/level_screens.h"
#include "platform/core/color.h"
#include "platform/core/coroutine.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/services/analytics.h"

namespace game {

class CameraShake;
class MaterialWithString;
class LevelDetailScript;

class GameController : public platform::Component {
public:
    static platform::Ref<GameController> Instance;

    GameState state = GameState::Idle;
    float activateDist = 200.0f;
    platform::Ref<CameraShake> camShake;
    platform::Ref<LevelScreens> uiManager;
    platform::Ref<MaterialWithString> matStrings;
    platform::Ref<LevelDetailScript> currentLevelInfo;
    platform::Ref<platform::GameObject> finisParticles;
    platform::MaterialPtr deadPlayerMat;
    platform::Color numberWallFadeColor;
    float enemyActivateDist = 20.0f;

    void Awake() override;
    void Update() override;

    // Level set-up, right after LevelManager created the level.
    void SetLevel();
    void StartGame();
    // The completion routine; the caller starts it (its first step runs at once). Nothing once the level
    // has ended, and it stops if the level has failed meanwhile.
    platform::Coroutine OnLevelComplete(float multiplier);
    // Nothing once the level has ended, won or lost.
    void OnLevelFailed();
    // Completed or Failed: each end holds against the other.
    bool Ended() const;
    void GoToNextLevel();
    void Restart();
    void OnLevelRetry() { Restart(); }
    void OnLevelReset() { Restart(); }
    void OnGamePaused();
    void OnGameResumed();

    // Waiting allies still switched off by set-up (for tests and the trace).
    size_t waitingCount() const { return charactersInLevel.size(); }

    template <class V>
    void Fields(V& v) {
        v.Field("_State", state);
        v.Field("_ActivateDist", activateDist);
        v.Field("_CamShake", camShake);
        v.Field("_UIManager", uiManager);
        v.Field("_MatStrings", matStrings);
        v.Field("_CurrentLevelInfo", currentLevelInfo);
        v.Field("_FinisParticles", finisParticles);
        v.Field("_DeadPlayerMat", deadPlayerMat);
        v.Field("_NumberWallFadeColor", numberWallFadeColor);
        v.Field("_EnemyActivateDist", enemyActivateDist);
        v.Action("StartGame", &GameController::StartGame);
        v.Action("GoToNextLevel", &GameController::GoToNextLevel);
        v.Action("Restart", &GameController::Restart);
        v.Action("OnLevelRetry", &GameController::OnLevelRetry);
        v.Action("OnLevelReset", &GameController::OnLevelReset);
        v.Action("OnGamePaused", &GameController::OnGamePaused);
        v.Action("OnGameResumed", &GameController::OnGameResumed);
    }

private:
    void SetState(GameState next);
    void SendProgression(platform::ProgressionStatus status);

    std::vector<platform::Ref<AllyCharacter>> charactersInLevel;
    float playerZ = 0.0f;
    // The next level is counted once per scene: a second press before the reload (two taps in one
    // frame) would otherwise skip a level.
    bool advanced_ = false;
};

}  // namespace game
