// How the physics world rides on the engine: the one place that knows the engine's system API, so a
// change there (how systems are added and ordered, what their hooks receive) is a change here only.
//
// Contract: an engine has one world. The app adds it when it makes the engine (AddPhysics); a bare
// engine (a test, a tool) gets one when the first collider, body or setting needs it. It is destroyed
// with the engine. It steps once per fixed step, at the physics place of the frame (after
// FixedUpdate, before routines waiting for the fixed step), and forgets a scene before it is torn down.
#pragma once

namespace platform {

class Engine;
class PhysicsWorld;

// Adds the world to `engine` at SystemOrder::Physics (nothing when it has one already).
PhysicsWorld& AddPhysics(Engine& engine);

// The current engine's world, made on first use. Needs a current engine.
PhysicsWorld& CurrentPhysicsWorld();
// The same, or null when there is no engine or it has no world yet (queries then find nothing).
PhysicsWorld* FindPhysicsWorld();

}  // namespace platform
