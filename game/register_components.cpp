/*
 * Fills the engine's component registry, tying each C++ component type to the text name that
 * stands for it in scene files. Everything happens in one function that runs straight through, the
 * engine's own types first and then the game's. The registry is the only state it changes, and
 * scene loading depends on it being filled beforehand. The long include list is there because each
 * registration names a concrete class.
 */
#include "game/register_components.h"

#include "game/audio/sound_manager.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/ally_parent.h"
#include "game/crowd/anim_param_manager.h"
#include "game/crowd/circle_generater.h"
#include "game/crowd/color_changer.h"
#include "game/crowd/color_parent.h"
#include "game/crowd/color_platform.h"
#include "game/crowd/enemy_char_controller.h"
#include "game/crowd/floating_text.h"
#include "game/crowd/material_with_string.h"
#include "game/crowd/pattern_generator.h"
#include "game/crowd/player_controller.h"
#include "game/crowd/scene_references.h"
#include "game/crowd/triggered_list.h"
#include "game/dressing/animate_obj.h"
#include "game/dressing/destroy_by_time.h"
#include "game/dressing/env_manager.h"
#include "game/dressing/fog_manager.h"
#include "game/dressing/harmonic_motion.h"
#include "game/dressing/look_at.h"
#include "game/dressing/occluder_fade.h"
#include "game/dressing/label_dodge.h"
#include "game/dressing/view_watch.h"
#include "game/dressing/path_manager.h"
#include "game/dressing/return_to_pool.h"
#include "game/dressing/rotate.h"
#include "game/dressing/rotate_obj.h"
#include "game/dressing/rotator.h"
#include "game/dressing/set_fixed_rotation.h"
#include "game/dressing/tile_animation.h"
#include "game/dressing/turn_off_at_runtime.h"
#include "game/dressing/world_position_lock.h"
#include "game/dressing/world_rotation_lock.h"
#include "game/finish/bonus_tile.h"
#include "game/finish/coin.h"
#include "game/finish/color_pattern.h"
#include "game/finish/incremental_system.h"
#include "game/finish/tile_childs.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/input/swipe_input.h"
#include "game/obstacles/boulder.h"
#include "game/obstacles/bullet.h"
#include "game/obstacles/multiplier.h"
#include "game/obstacles/number_wall.h"
#include "game/obstacles/throw_ball.h"
#include "game/obstacles/throw_item.h"
#include "game/obstacles/turret.h"
#include "game/runner/camera_shake.h"
#include "game/runner/marker_manager.h"
#include "game/ui/blocker_hint.h"
#include "game/ui/first_meet_hints.h"
#include "game/ui/despawn_to_pool.h"
#include "game/ui/gui_manager.h"
#include "game/ui/panel_switch.h"
#include "game/ui/pop_on_enable.h"
#include "game/ui/pulse.h"
#include "game/ui/scene_loader.h"
#include "game/ui/shape_marks.h"
#include "game/ui/swipe_hint.h"
#include "game/ui/ui_manager.h"
#include "platform/engine_components.h"
#include "platform/reflect/register.h"

namespace game {

// A new component needs two edits here: its header above and a Register line below. The name is a
// plain string that the compiler does not compare with the type, so a typing slip or a swapped
// pair still builds and shows up only when a scene is read. Renaming a class is harmless to scene
// files as long as its string stays the same.
void RegisterComponents() {
    using platform::ComponentRegistry;
    // Brings in the engine's own component types, so callers need only this one function for both
    // sets.
    platform::RegisterEngineComponents();
    ComponentRegistry::Register<GameController>("GameController");
    ComponentRegistry::Register<LevelManager>("LevelManager");
    ComponentRegistry::Register<LevelDetailScript>("LevelDetailScript");
    ComponentRegistry::Register<PlayerController>("PlayerController");
    ComponentRegistry::Register<AllyCharController>("AllyCharController");
    ComponentRegistry::Register<EnemyCharController>("EnemyCharController");
    ComponentRegistry::Register<MaterialWithString>("MaterialWithString");
    ComponentRegistry::Register<AnimParamManager>("AnimParamManager");
    ComponentRegistry::Register<FloatingText>("FloatingText");
    ComponentRegistry::Register<AllyParent>("AllyParent");
    ComponentRegistry::Register<SceneReferences>("SceneReferences");
    ComponentRegistry::Register<ColorChanger>("ColorChanger");
    ComponentRegistry::Register<ColorPlatform>("ColorPlatform");
    ComponentRegistry::Register<ColorParent>("ColorParent");
    ComponentRegistry::Register<PatternGenerator>("PatternGenerator");
    // The spelling of this name, like that of TileChilds below, is part of the scene format.
    // Correcting it in the string alone would cut off the scene files that use it.
    ComponentRegistry::Register<CircleGenerater>("CircleGenerater");
    ComponentRegistry::Register<TriggeredList>("TriggeredList");
    ComponentRegistry::Register<Multiplier>("Multiplier");
    // The ObstacleCountdown inside a wall is a plain record owned by the component, not a
    // component itself, so it has no entry. The wall's Fields cover only its label and number; its
    // mesh is found at Start.
    ComponentRegistry::Register<NumberWall>("NumberWall");
    ComponentRegistry::Register<Boulder>("Boulder");
    ComponentRegistry::Register<Turret>("Turret");
    // A turret fires only a template that carries this component, so Bullet needs its own name
    // even though the flying bullets are copies made at run time. The template itself is an object
    // that a scene file describes.
    ComponentRegistry::Register<Bullet>("Bullet");
    ComponentRegistry::Register<ThrowBall>("ThrowBall");
    ComponentRegistry::Register<ThrowItem>("ThrowItem");
    ComponentRegistry::Register<BonusTile>("BonusTile");
    ComponentRegistry::Register<ColorPattern>("ColorPattern");
    ComponentRegistry::Register<TileChilds>("TileChilds");
    ComponentRegistry::Register<Coin>("Coin");
    ComponentRegistry::Register<IncrementalSystem>("IncrementalSystem");
    // UIManager and GUIManager below are separate types whose names differ by one letter. Keep
    // each string with its own class.
    ComponentRegistry::Register<UIManager>("UIManager");
    ComponentRegistry::Register<DespawnToPool>("DespawnToPool");
    ComponentRegistry::Register<GUIManager>("GUIManager");
    ComponentRegistry::Register<ShapeMarks>("ShapeMarks");
    // The singular ShapeMark is a second component beside ShapeMarks, and both need an entry.
    // Dropping one as a seeming duplicate would leave its name unknown to the registry.
    ComponentRegistry::Register<ShapeMark>("ShapeMark");
    ComponentRegistry::Register<PanelSwitch>("PanelSwitch");
    ComponentRegistry::Register<PopOnEnable>("PopOnEnable");
    ComponentRegistry::Register<Pulse>("Pulse");
    ComponentRegistry::Register<SceneLoader>("SceneLoader");
    ComponentRegistry::Register<SwipeHint>("SwipeHint");
    ComponentRegistry::Register<BlockerHint>("BlockerHint");
    ComponentRegistry::Register<FirstMeetHints>("FirstMeetHints");
    ComponentRegistry::Register<SoundManager>("SoundManager");
    ComponentRegistry::Register<SwipeInput>("SwipeInput");
    // Only the manager is registered. A Marker is a plain position and rotation recorded while
    // playing, so scene files have no need to name it.
    ComponentRegistry::Register<MarkerManager>("MarkerManager");
    // The rows of its kind table, CamShakeClass and the CameraShakeSO inside each, are plain
    // structs read as part of this component's fields. They need no entry here, and a new shake
    // kind is added to the CameraShakeType name table instead.
    ComponentRegistry::Register<CameraShake>("CameraShake");
    ComponentRegistry::Register<EnvManager>("EnvManager");
    ComponentRegistry::Register<PathManager>("PathManager");
    ComponentRegistry::Register<FogManager>("FogManager");
    ComponentRegistry::Register<HarmonicMotion>("HarmonicMotion");
    // Rotator, Rotate and RotateObj are three different classes. A scene object gets the behaviour
    // of the exact name it carries, so they cannot stand in for one another.
    ComponentRegistry::Register<Rotator>("Rotator");
    ComponentRegistry::Register<Rotate>("Rotate");
    ComponentRegistry::Register<LookAt>("LookAt");
    ComponentRegistry::Register<OccluderFade>("OccluderFade");
    ComponentRegistry::Register<ViewWatch>("ViewWatch");
    ComponentRegistry::Register<LabelDodge>("LabelDodge");
    ComponentRegistry::Register<SetFixedRotation>("SetFixedRotation");
    ComponentRegistry::Register<WorldRotationLock>("WorldRotationLock");
    ComponentRegistry::Register<WorldPositionLock>("WorldPositionLock");
    ComponentRegistry::Register<AnimateObj>("AnimateObj");
    ComponentRegistry::Register<RotateObj>("RotateObj");
    ComponentRegistry::Register<TileAnimation>("TileAnimation");
    ComponentRegistry::Register<DestroyByTime>("DestroyByTime");
    // Distinct from DespawnToPool above, despite the similar name: that one comes from the UI
    // headers, this one from the dressing headers.
    ComponentRegistry::Register<ReturnToPool>("ReturnToPool");
    ComponentRegistry::Register<TurnOffAtRuntime>("TurnOffAtRuntime");
}

}  // namespace game
