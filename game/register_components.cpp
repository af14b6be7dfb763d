#include "game/register_components.h"

#include "game/audio/sound_manager.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/enemy_char_controller.h"
#include "game/crowd/material_with_string.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/input/swipe_input.h"
#include "game/runner/camera_shake.h"
#include "game/runner/marker_manager.h"
#include "game/ui/ui_manager.h"
#include "platform/engine_components.h"
#include "platform/reflect/register.h"

namespace game {

void RegisterComponents() {
    using platform::ComponentRegistry;
    platform::RegisterEngineComponents();
    ComponentRegistry::Register<GameController>("GameController");
    ComponentRegistry::Register<LevelManager>("LevelManager");
    ComponentRegistry::Register<LevelDetailScript>("LevelDetailScript");
    ComponentRegistry::Register<PlayerController>("PlayerController");
    ComponentRegistry::Register<AllyCharController>("AllyCharController");
    ComponentRegistry::Register<EnemyCharController>("EnemyCharController");
    ComponentRegistry::Register<MaterialWithString>("MaterialWithString");
    ComponentRegistry::Register<UIManager>("UIManager");
    ComponentRegistry::Register<SoundManager>("SoundManager");
    ComponentRegistry::Register<SwipeInput>("SwipeInput");
    ComponentRegistry::Register<MarkerManager>("MarkerManager");
    ComponentRegistry::Register<CameraShake>("CameraShake");
}

}  // namespace game
