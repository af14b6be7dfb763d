// Cloning a 100-object template: a squad root, 9 groups and 10 members in each group. Every object has
// a Body and a Tint; groups and the root list their children in a Squad, and each member points at its
// group, its own Body, the squad root (all inside the subtree, so they must be remapped) and at a scene
// object outside the template (which must stay as it is). Times are per cloned object.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/reflect/instantiate.h"
#include "platform/reflect/register.h"
#include "platform/runtime/engine.h"

namespace {

using platform::Component;
using platform::Engine;
using platform::GameObject;
using platform::Ref;
using platform::Scene;
using platform::Transform;

struct Body : Component {
    float speed = 1.0f;
    glm::vec3 velocity{0.0f};
    glm::quat spin{1.0f, 0.0f, 0.0f, 0.0f};
    int lane = 0;
    bool grounded = true;
    template <class V>
    void Fields(V& v) {
        v.Field("speed", speed);
        v.Field("velocity", velocity);
        v.Field("spin", spin);
        v.Field("lane", lane);
        v.Field("grounded", grounded);
    }
};

struct Tint : Component {
    platform::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    std::string colorName = "Blue";
    template <class V>
    void Fields(V& v) {
        v.Field("color", color);
        v.Field("alpha", alpha);
        v.Field("colorName", colorName);
    }
};

struct Follower : Component {
    Ref<Transform> leader;
    Ref<Body> body;
    Ref<GameObject> squad;
    Ref<GameObject> goal;  // outside the template
    float gap = 0.5f;
    template <class V>
    void Fields(V& v) {
        v.Field("leader", leader);
        v.Field("body", body);
        v.Field("squad", squad);
        v.Field("goal", goal);
        v.Field("gap", gap);
    }
};

struct Squad : Component {
    std::vector<Ref<Transform>> members;
    float spacing = 1.0f;
    template <class V>
    void Fields(V& v) {
        v.Field("members", members);
        v.Field("spacing", spacing);
    }
};

constexpr int kGroups = 9;
constexpr int kMembersPerGroup = 10;
constexpr int kObjects = 1 + kGroups + kGroups * kMembersPerGroup;
static_assert(kObjects == 100);

void RegisterOnce() {
    static const bool done = [] {
        platform::ComponentRegistry::Register<Body>("BenchBody");
        platform::ComponentRegistry::Register<Tint>("BenchTint");
        platform::ComponentRegistry::Register<Follower>("BenchFollower");
        platform::ComponentRegistry::Register<Squad>("BenchSquad");
        return true;
    }();
    (void)done;
}

void Dress(GameObject* go, int index) {
    auto* body = go->AddComponent<Body>();
    body->speed = 2.0f + static_cast<float>(index);
    body->velocity = {0.0f, 0.0f, static_cast<float>(index)};
    body->lane = index % 3;
    auto* tint = go->AddComponent<Tint>();
    tint->color = {0.2f, 0.4f, 1.0f, 1.0f};
    tint->colorName = index % 2 ? "Red" : "Blue";
}

GameObject* MakeTemplate(Scene& scene, GameObject* goal, bool active) {
    GameObject* root = active ? scene.CreateObject("Squad") : scene.CreateInactiveObject("Squad");
    Dress(root, 0);
    auto* rootSquad = root->AddComponent<Squad>();
    int index = 1;
    for (int g = 0; g < kGroups; ++g) {
        GameObject* group = scene.CreateObject("Group", root->transform());
        group->transform()->SetLocalPosition({static_cast<float>(g), 0.0f, 0.0f});
        Dress(group, index++);
        auto* squad = group->AddComponent<Squad>();
        rootSquad->members.emplace_back(group->transform());
        for (int m = 0; m < kMembersPerGroup; ++m) {
            GameObject* member = scene.CreateObject("Member", group->transform());
            member->transform()->SetLocalPosition({0.0f, 0.0f, static_cast<float>(m)});
            Dress(member, index++);
            auto* follower = member->AddComponent<Follower>();
            follower->leader = group->transform();
            follower->body = member->GetComponent<Body>();
            follower->squad = root;
            follower->goal = goal;
            squad->members.emplace_back(member->transform());
        }
    }
    return root;
}

// A clone that kept pointing into the template would pass unnoticed by the timings; check one once.
bool RemappedProperly(const GameObject& copy, const GameObject& original, const GameObject& goal) {
    Transform* group = copy.transform()->children().at(2);
    Transform* member = group->children().at(3);
    auto* f = member->gameObject()->GetComponent<Follower>();
    auto* s = copy.GetComponent<Squad>();
    return f && s && f->leader.Get() == group && f->body.Get() == member->gameObject()->GetComponent<Body>() &&
           f->squad.Get() == &copy && f->goal.Get() == &goal && s->members.size() == kGroups &&
           s->members[2].Get() == group && &copy != &original;
}

// Arg: 1 clones an active template (the copy wakes: Awake and OnEnable run inside Instantiate), 0 a
// switched-off one (the copy stays asleep).
void BM_Instantiate(benchmark::State& state) {
    RegisterOnce();
    const bool active = state.range(0) != 0;
    Engine engine;
    Scene& scene = engine.ActiveScene();
    GameObject* goal = scene.CreateObject("Goal");
    GameObject* original = MakeTemplate(scene, goal, active);
    engine.Frame(1.0 / 60);

    GameObject* probe = platform::Instantiate(*original);
    if (!probe || !RemappedProperly(*probe, *original, *goal)) {
        state.SkipWithError("the clone's references were not remapped as expected");
        return;
    }
    platform::Destroy(probe);
    engine.Frame(1.0 / 60);
    const size_t objectsBefore = scene.objectCount();

    for (auto _ : state) {
        GameObject* copy = platform::Instantiate(*original);
        benchmark::DoNotOptimize(copy);
        // Removing the copy is not part of the figure; a frame also sweeps the callback lists so
        // memory stays flat over millions of iterations.
        state.PauseTiming();
        platform::Destroy(copy);
        engine.Frame(1.0 / 60);
        state.ResumeTiming();
    }
    if (scene.objectCount() != objectsBefore) state.SkipWithError("clones were left behind");

    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(kObjects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Instantiate)->ArgName("active")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
