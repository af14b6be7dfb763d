// How the physics world rides on the engine: the one place that knows the engine's system API, so a
// change there (how systems are added and ordered, what their hooks receive) is a change here only.
//
// Contract: the current engine gets one world, made when the first collider, body or setting needs it
// and destroyed with the engine. It steps once per fixed step, at the physics place of the frame (after
// FixedUpdate, before routines waiting for the fixed step), and forgets a scene before it is torn down.
#pragma once

namespace platform {

class PhysicsWorld;

// The current engine's world, made on first use. Needs a current engine.
PhysicsWorld& CurrentPhysicsWorld();
// The same, or null when there is no engine or it has no world yet (queries then find nothing).
PhysicsWorld* FindPhysicsWorld();

}  // namespace platform
