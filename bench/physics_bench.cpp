// One physics step on a long track: 10,000 colliders (100,000 for BM_PhysicsStepLarge), of which 1,000 move.
//
// The track runs 2,000 units along z: 100 solid platforms on the platform layer and 8,900 small
// trigger volumes (coins, gates, waiting allies) in groups under a level root, as a level template
// holds them. 1,000 runners, each a kinematic body on a root with its trigger volume on a child, move
// 0.1 units along z per step (wrapping at the end) and keep entering, staying in and leaving volumes.
// Every contact goes to a listener on the runner's root that overrides all three trigger callbacks.
//
// BM_PhysicsStep times the moves and one PhysicsWorld::Step (refresh, index, pairs, contacts, delivery);
// BM_PhysicsFrame times a whole engine frame holding one fixed step. Both count heap allocations with a
// replaced global operator new over the timed steps, after a warm-up (goal: 0 a step).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/physics/engine_link.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/runtime/engine.h"
#include "support/allocation_count.h"

namespace {

using namespace platform;

constexpr int kColliders = 10'000;
constexpr int kMovers = 1'000;
constexpr int kWarmup = 100;

struct Listener : Component {
    long enters = 0, stays = 0, exits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerStay(Collider&) override { ++stays; }
    void OnTriggerExit(Collider&) override { ++exits; }
};

// `colliders` in all; the track is 2,000 units for every 10,000, so a larger one is as dense (each mover
// still meets as many volumes) and only longer.
struct Track {
    std::vector<Transform*> movers;
    std::vector<Listener*> listeners;
    float length;

    explicit Track(Scene& scene, int colliders = kColliders) : length(2000.0f * colliders / kColliders) {
        const int platforms = colliders / 100;
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> along(0, length), across(-2, 2), unit(0, 1);
        GameObject* level = scene.CreateObject("Level");
        for (int i = 0; i < platforms; ++i) {
            GameObject* p = scene.CreateObject("Platform", level->transform());
            p->SetLayer(8);
            p->transform()->SetLocalPosition({0, unit(rng) < 0.5f ? 0.0f : 4.0f, i * length / platforms});
            p->AddComponent<BoxCollider>()->SetSize({4, 1, 30});
        }
        const int volumes = colliders - kMovers - platforms;
        std::vector<Transform*> groups;
        for (int g = 0; g < 50; ++g) groups.push_back(scene.CreateObject("Group", level->transform())->transform());
        for (int i = 0; i < volumes; ++i) {
            GameObject* v = scene.CreateObject("Volume", groups[static_cast<size_t>(i % 50)]);
            v->transform()->SetPosition({across(rng), unit(rng) < 0.5f ? 1.0f : 5.0f, along(rng)});
            auto* box = v->AddComponent<BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({1, 1, 1});
        }
        for (int i = 0; i < kMovers; ++i) {
            GameObject* root = scene.CreateObject("Runner");
            root->transform()->SetPosition({across(rng), unit(rng) < 0.5f ? 1.0f : 5.0f, along(rng)});
            root->AddComponent<Rigidbody>()->isKinematic = true;
            listeners.push_back(root->AddComponent<Listener>());
            GameObject* volume = scene.CreateObject("Volume", root->transform());
            auto* box = volume->AddComponent<BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({0.8f, 1, 0.8f});
            movers.push_back(root->transform());
        }
    }

    void Move() {
        for (Transform* t : movers) {
            glm::vec3 p = t->localPosition();
            p.z += 0.1f;
            if (p.z > length) p.z -= length;
            t->SetLocalPosition(p);
        }
    }

    long Events() const {
        long n = 0;
        for (const Listener* l : listeners) n += l->enters + l->stays + l->exits;
        return n;
    }
};

void StepTrack(benchmark::State& state, int colliders) {
    Engine engine;
    Track track(engine.ActiveScene(), colliders);
    PhysicsWorld& world = CurrentPhysicsWorld();
    if (world.colliderCount() != static_cast<size_t>(colliders)) state.SkipWithError("wrong collider count");
    for (int i = 0; i < kWarmup; ++i) {
        track.Move();
        world.Step(0.02f);
    }
    long events = track.Events(), steps = 0, contacts = 0;
    long before = testalloc::AllocationsInProgram();
    for (auto _ : state) {
        track.Move();
        world.Step(0.02f);
        contacts += static_cast<long>(world.triggerContactCount());
        ++steps;
    }
    long allocated = testalloc::AllocationsInProgram() - before;
    state.counters["allocs_per_step"] = static_cast<double>(allocated) / static_cast<double>(steps);
    state.counters["contacts"] = static_cast<double>(contacts) / static_cast<double>(steps);
    state.counters["callbacks_per_step"] = static_cast<double>(track.Events() - events) / static_cast<double>(steps);
}
void BM_PhysicsStep(benchmark::State& state) { StepTrack(state, kColliders); }
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);
// Ten times the track with the same 1,000 moving: the step should cost what moved, not what stands.
void BM_PhysicsStepLarge(benchmark::State& state) { StepTrack(state, 10 * kColliders); }
BENCHMARK(BM_PhysicsStepLarge)->Unit(benchmark::kMicrosecond);

// The same through the engine: a frame of exactly one fixed step, the movers moved in it.
void BM_PhysicsFrame(benchmark::State& state) {
    Engine engine;
    Track track(engine.ActiveScene());
    for (int i = 0; i < kWarmup; ++i) {
        track.Move();
        engine.Frame(0.02);
    }
    long steps = 0, before = testalloc::AllocationsInProgram(), firstStep = engine.fixedStepCount();
    for (auto _ : state) {
        track.Move();
        engine.Frame(0.02);
        ++steps;
    }
    if (engine.fixedStepCount() - firstStep != steps) state.SkipWithError("not one step a frame");
    state.counters["allocs_per_step"] =
        static_cast<double>(testalloc::AllocationsInProgram() - before) / static_cast<double>(steps);
}
BENCHMARK(BM_PhysicsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
