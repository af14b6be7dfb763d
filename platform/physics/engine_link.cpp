/*
 * Wraps a PhysicsWorld in an engine system, so the engine's hooks drive the world and a lookup by
 * system type finds it again.
 */
#include "platform/physics/engine_link.h"

#include <memory>

#include "platform/physics/physics_world.h"
#include "platform/runtime/engine.h"

namespace platform {

namespace {
class PhysicsSystem final : public EngineSystem {
public:
    PhysicsWorld world;
    void FixedStep(const FrameInfo& frame) override { world.Step(frame.fixedDeltaTime); }
    // A fixed step drains the list of moved transforms, so frames without one let it grow. Past
    // its bound (1044 entries for 10 collider slots) it is cleared and the next step refreshes
    // every box.
    void Animate(const FrameInfo&) override { world.KeepMovedBounded(); }
    void SceneUnloading(Scene& scene) override { world.Forget(&scene); }
    // Room is added on top of the lists' current sizes, so this runs once the scene's colliders
    // can be counted.
    void SceneLoaded(Scene&) override { world.ReserveForPlay(); }
};
}  // namespace

PhysicsWorld& AddPhysics(Engine& engine) {
    if (auto* system = engine.System<PhysicsSystem>()) return system->world;
    return engine.AddSystem(std::make_unique<PhysicsSystem>(), SystemOrder::Physics).world;
}

PhysicsWorld& CurrentPhysicsWorld() { return AddPhysics(Engine::Current()); }

PhysicsWorld* FindPhysicsWorld() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return nullptr;
    auto* system = engine->System<PhysicsSystem>();
    return system ? &system->world : nullptr;
}

}  // namespace platform
