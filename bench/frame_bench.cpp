// The cost of one engine frame with many live components, and whether switched-off objects add to it.
//
// Every active object carries a component with an empty Update, so it stays in the Update list and the
// frame pays one virtual call for each. The switched-off objects carry the same component type; the
// engine should never look at them, so the two rows of BM_Frame ought to read the same.
#include <benchmark/benchmark.h>

#include "platform/runtime/engine.h"

namespace {

using platform::Component;
using platform::Engine;
using platform::Scene;

constexpr int kActive = 10'000;
constexpr double kFrame = 1.0 / 60;

// Stays in the Update list: it overrides Update, with nothing to do.
struct IdleUpdate : Component {
    void Update() override {}
};

void BM_Frame(benchmark::State& state) {
    const int inactive = static_cast<int>(state.range(0));
    Engine engine;
    Scene& scene = engine.ActiveScene();
    for (int i = 0; i < kActive; ++i) scene.CreateObject("Active")->AddComponent<IdleUpdate>();
    for (int i = 0; i < inactive; ++i) scene.CreateInactiveObject("Off")->AddComponent<IdleUpdate>();

    // Let every Start run and the callbacks the type does not override drop out of their lists, so the
    // timed frames are steady-state frames.
    for (int i = 0; i < 12; ++i) engine.Frame(kFrame);
    if (engine.liveCallbackCount() != static_cast<size_t>(kActive)) {
        state.SkipWithError("unexpected number of live callbacks");
        return;
    }

    for (auto _ : state) engine.Frame(kFrame);

    state.counters["active"] = kActive;
    state.counters["inactive"] = inactive;
    // Shown as seconds per component (the inverse of a rate).
    state.counters["per_active"] = benchmark::Counter(
        static_cast<double>(kActive), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame)->ArgName("inactive")->Arg(0)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The same when the switched-off objects are one big switched-off subtree (a level kept as a template).
void BM_FrameInactiveSubtree(benchmark::State& state) {
    const int inactive = static_cast<int>(state.range(0));
    Engine engine;
    Scene& scene = engine.ActiveScene();
    for (int i = 0; i < kActive; ++i) scene.CreateObject("Active")->AddComponent<IdleUpdate>();
    platform::GameObject* off = scene.CreateInactiveObject("Template");
    for (int i = 0; i < inactive; ++i) scene.CreateObject("Child", off->transform())->AddComponent<IdleUpdate>();

    for (int i = 0; i < 12; ++i) engine.Frame(kFrame);
    for (auto _ : state) engine.Frame(kFrame);

    state.counters["active"] = kActive;
    state.counters["inactive"] = inactive;
}
BENCHMARK(BM_FrameInactiveSubtree)->ArgName("inactive")->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
