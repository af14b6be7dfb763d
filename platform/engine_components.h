// The engine's own component types that scene files may name (UI widgets, cameras, lights, renderers;
// colliders and the rest as their modules arrive). This sits above every module so that registering them needs no
// module to know another.
#pragma once

namespace platform {

// Registers them all. Safe to call more than once.
void RegisterEngineComponents();

}  // namespace platform
