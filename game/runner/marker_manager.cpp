#include "game/runner/marker_manager.h"

#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "platform/scene/transform.h"

namespace game {

void MarkerManager::FixedUpdate() {
    if (dontRecord) return;
    const GameController* session = GameController::Instance.Get();
    if (!session || session->state != GameState::Gameplay) return;
    if (const PlayerController* runner = PlayerController::Instance.Get())
        if (runner->obstacleWallHit || runner->stopRecording) return;
    UpdateMarkerList();
}

void MarkerManager::UpdateMarkerList() {
    const platform::Transform* t = transform();
    markerList.push_back({t->position(), t->rotation()});
}

void MarkerManager::ClearMarkerList() {
    markerList.clear();
    UpdateMarkerList();
}

}  // namespace game
