#pragma once

namespace game {

// Registers every game component type under the name scene files use. Call once at start-up,
// before the first scene is read.
void RegisterComponents();

}  // namespace game
