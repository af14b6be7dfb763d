#include "platform/physics/engine_link.h"

#include <memory>

#include "platform/physics/physics_world.h"
#include "platform/runtime/engine.h"

namespace platform {

namespace {
class PhysicsSystem final : public EngineSystem {
public:
    PhysicsWorld world;
    void FixedStep() override { world.Step(Engine::Current().fixedDeltaTime()); }
    void SceneUnloading(Scene& scene) override { world.Forget(&scene); }
};
}  // namespace

PhysicsWorld& CurrentPhysicsWorld() {
    Engine& engine = Engine::Current();
    if (auto* system = engine.FindSystem<PhysicsSystem>()) return system->world;
    return engine.AdoptSystem(std::make_unique<PhysicsSystem>()).world;
}

PhysicsWorld* FindPhysicsWorld() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return nullptr;
    auto* system = engine->FindSystem<PhysicsSystem>();
    return system ? &system->world : nullptr;
}

}  // namespace platform
