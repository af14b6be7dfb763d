/*
 * Gives the shared reference its storage; it stays empty until an Awake.
 */
#include "game/crowd/scene_references.h"

namespace game {

platform::Ref<SceneReferences> SceneReferences::Instance;

}  // namespace game
