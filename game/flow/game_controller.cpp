/*
 * Runs one level from set-up to its end, with the session state deciding what may happen. SetLevel
 * switches distant allies off and lists them, StartGame opens play, and Update then wakes the
 * listed allies as the runner approaches. OnLevelComplete and OnLevelFailed both ask Ended before
 * they change the state, so the first end reached shuts out the other. Leaving the level reloads
 * the active scene. The level manager, runner, HUD and sound are looked up at each use and skipped
 * when absent.
 */
#include "game/flow/game_controller.h"

#include <string>

#include "game/audio/sound_manager.h"
#include "game/flow/characters.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/flow/runner_port.h"
#include "game/util/time_scale.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/services/analytics.h"
#include "platform/services/app.h"
#include "platform/services/trace.h"

namespace game {

using platform::Ref;

Ref<GameController> GameController::Instance;

void GameController::Awake() {
    // The first controller to wake takes the place; a later one does not replace it while that
    // reference holds.
    if (!Instance) Instance = this;
    platform::Application::SetTargetFrameRate(60);
    platform::Analytics::Initialize();
}

// Makes no check of its own: the two end routines test Ended before calling it.
void GameController::SetState(GameState next) {
    state = next;
    if (platform::Trace::Enabled()) platform::Trace::Emit("state", {{"state", GameStateName(next)}});
}

// Without a LevelManager the event goes out with level 0.
void GameController::SendProgression(platform::ProgressionStatus status) {
    LevelManager* levels = LevelManager::Instance.Get();
    // The level number as plain decimal text, the same in all three events.
    std::string level = std::to_string(levels ? levels->externalLevel : 0);
    platform::Analytics::ProgressionEvent(status, level);
}

// Sorts the level's allies into those left on and those that wait. With activateDist at 200, an
// ally at z 150 stays on and is not listed, while one at z 260 is switched off and waits until the
// runner has passed z 60.
void GameController::SetLevel() {
    LevelManager* levels = LevelManager::Instance.Get();
    if (!levels) return;
    currentLevelInfo = levels->currentLevelInfo;
    if (LevelScreens* ui = uiManager.Get()) ui->SetValues();
    if (RunnerPort* player = RunnerPort::Instance.Get()) player->SetLevel();

    // Emptied before the check for a level, so a set-up without one leaves no allies of an earlier
    // level waiting.
    charactersInLevel.clear();
    LevelDetailScript* level = currentLevelInfo.Get();
    if (!level) return;
    // Only the characters switched on now; ones the scene already switched off are not ours to wake.
    for (AllyCharacter* ally : level->gameObject()->GetComponentsInChildren<AllyCharacter>(false))
        charactersInLevel.emplace_back(ally);
    // World z alone decides here, not the distance from the runner: the runner has not moved yet.
    for (auto& ally : charactersInLevel)
        if (ally->transform()->position().z >= activateDist) ally->gameObject()->SetActive(false);
    // Keeps just the allies switched off above; those still on need no waking.
    std::erase_if(charactersInLevel,
                  [](const Ref<AllyCharacter>& ally) { return !ally || ally->gameObject()->activeSelf(); });
}

// Allies wait untouched until play starts, and waking stops once the level has ended.
void GameController::Update() {
    if (state != GameState::Gameplay) return;
    RunnerPort* player = RunnerPort::Instance.Get();
    if (!player) return;
    playerZ = player->transform()->position().z;
    // Set when an entry has to leave the list. Removal waits until after the loop, because erasing
    // inside it would invalidate the iteration, and frames with no change skip the pass.
    bool anyOn = false;
    for (auto& ally : charactersInLevel) {
        AllyCharacter* a = ally.Get();
        if (!a) {
            anyOn = true;  // destroyed meanwhile: drop it
            continue;
        }
        float z = a->transform()->position().z;
        // An ally already behind the runner gives a negative distance and is woken too.
        if (z - playerZ < activateDist) {
            a->gameObject()->SetActive(true);
            anyOn = true;
            if (platform::Trace::Enabled())
                platform::Trace::Emit("activate", {{"object", a->gameObject()->name}, {"z", z}});
        }
    }
    if (anyOn)
        std::erase_if(charactersInLevel,
                      [](const Ref<AllyCharacter>& ally) { return !ally || ally->gameObject()->activeSelf(); });
}

void GameController::StartGame() {
    // The state changes first, so the runner's start code already finds the session in Gameplay.
    SetState(GameState::Gameplay);
    if (RunnerPort* player = RunnerPort::Instance.Get()) player->OnStartLevel();
    SendProgression(platform::ProgressionStatus::Start);
}

// A level ends once: a failure after the win (a wrong-colour strip under the last tile) is ignored, and a
// level already lost is not won after all, so one end screen shows and one end event goes out.
bool GameController::Ended() const { return state == GameState::Completed || state == GameState::Failed; }

// The state is set before the first wait, so a failure or a second completion during the waits is
// refused by Ended. The particles come on after 0.5 seconds and the end screen after 1.5 in all;
// each wait is followed by a fresh look at the state, and anything but Completed stops the
// routine.
platform::Coroutine GameController::OnLevelComplete(float multiplier) {
    if (Ended()) co_return;
    SetState(GameState::Completed);
    SendProgression(platform::ProgressionStatus::Complete);
    co_await platform::WaitForSeconds(0.5);
    if (state != GameState::Completed) co_return;
    if (platform::GameObject* particles = finisParticles.Get()) particles->SetActive(true);
    co_await platform::WaitForSeconds(1.0);
    if (state != GameState::Completed) co_return;
    if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayVibration(HapticTypes::Success);
    if (LevelScreens* ui = uiManager.Get()) ui->OnLevelCompleted(multiplier);
}

void GameController::OnLevelFailed() {
    if (Ended()) return;
    // Set before anything else is told, so a further failure raised by the calls below returns at
    // once.
    SetState(GameState::Failed);
    if (LevelScreens* ui = uiManager.Get()) ui->OnLevelFailed();
    SendProgression(platform::ProgressionStatus::Fail);
    // Enemies are searched for across the whole scene and frozen one by one, leaving out inactive
    // ones; the runner's crowd is frozen through RunnerPort.
    for (EnemyCharacter* enemy : gameObject()->scene()->FindObjectsOfType<EnemyCharacter>())
        if (enemy->isActiveAndEnabled()) enemy->OnLevelFailed();
    if (RunnerPort* player = RunnerPort::Instance.Get()) player->FreezeCrowd();
    if (SoundManager* sound = SoundManager::Instance.Get()) {
        sound->PlayLevelFailSound();
        sound->PlayVibration(HapticTypes::Failure);
    }
}

void GameController::GoToNextLevel() {
    if (advanced_) return;
    // Not cleared here: the reload brings a new controller whose flag starts false.
    advanced_ = true;
    // The level is moved on before the reload; Restart alone reloads without moving it on.
    if (LevelManager* levels = LevelManager::Instance.Get()) levels->GoToNextLevel();
    Restart();
}

void GameController::Restart() {
    // Undoes the slow scale of OnGamePaused before the scene is loaded again, as a restart can
    // come from a paused game.
    SetTimeScale(1.0f);
    platform::SceneManager::LoadScene(platform::SceneManager::GetActiveScene().name());
}

// Time slows to a hundredth instead of stopping, and the state is left alone, so Update still does
// its work during a pause in play.
void GameController::OnGamePaused() { SetTimeScale(0.01f); }

void GameController::OnGameResumed() { SetTimeScale(1.0f); }

}  // namespace game
