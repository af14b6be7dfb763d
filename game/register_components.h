// The game's component types, made known to the engine's registry by name.
#pragma once

namespace game {

// Registers every game component type under the name scene files use. Call once at start-up,
// before the first scene is read.
void RegisterComponents();

}  // namespace game
