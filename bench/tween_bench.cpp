// Value animations: the cost of a frame with many running, and the heap allocations such a frame makes
// once warmed up (the goal is none). Global operator new is replaced to count them.
//
// BM_TweenFrame: N animations that never end (endless loops): moves, scales, turns, fades, counters and
// two-part sequences, each on its own object. BM_TweenChurn: the same N running, plus 100 short moves,
// 10 pulse sequences and 10 counters started every frame and ending 3 frames later, so records are taken
// from and returned to the pool all the time (what the progress bar and the crowd pulses do).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"
#include "support/allocation_count.h"

namespace {

using namespace platform;

constexpr double kFrame = 1.0 / 60;

class BenchImage final : public Component, public ColorTarget {
public:
    Color color = Color::White();
    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override { color = c; }
};

struct World {
    Engine engine;
    std::vector<Transform*> things;
    std::vector<BenchImage*> images;
    long sink = 0;

    explicit World(int n) {
        Scene& scene = engine.ActiveScene();
        for (int i = 0; i < n; ++i) {
            GameObject* o = scene.CreateObject("Thing");
            things.push_back(o->transform());
            images.push_back(o->AddComponent<BenchImage>());
        }
        for (int i = 0; i < n; ++i) {
            Transform* t = things[static_cast<size_t>(i)];
            float d = 0.5f + 0.01f * static_cast<float>(i % 50);
            switch (i % 10) {
                case 0:
                case 1:
                case 2:
                case 3:
                    Tweens::Move(t, {1, 2, 3}, d).SetLoops(-1, LoopType::Yoyo);
                    break;
                case 4:
                    Tweens::Scale(t, 1.5f, d).SetLoops(-1);
                    break;
                case 5:
                    Tweens::RotateBy(t, {0, 0, 1}, 90.0f, d).SetLoops(-1).SetEase(Ease::Linear);
                    break;
                case 6:
                    Tweens::Fade(images[static_cast<size_t>(i)], 0.0f, d).SetLoops(-1, LoopType::Yoyo);
                    break;
                case 7:
                    Tweens::Count(0, 100, d, [this](int v) { sink += v; }).SetLoops(-1);
                    break;
                default: {
                    Sequence s = Tweens::NewSequence();
                    s.Append(Tweens::Scale(t, 0.95f, 0.05f)).Append(Tweens::Scale(t, 1.0f, 0.05f));
                    s.SetLoops(-1);
                    break;
                }
            }
        }
    }
};

void Report(benchmark::State& state, long allocations, int running) {
    state.counters["running"] = running;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["per_tween"] = benchmark::Counter(
        static_cast<double>(running), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TweenFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world(n);
    for (int i = 0; i < 120; ++i) world.engine.Frame(kFrame);
    if (Tweens::ActiveCount() != n) {
        state.SkipWithError("animations ended that should run on");
        return;
    }
    long before = testalloc::AllocationsInProgram();
    for (auto _ : state) world.engine.Frame(kFrame);
    Report(state, testalloc::AllocationsInProgram() - before, n);
    benchmark::DoNotOptimize(world.sink);
}
BENCHMARK(BM_TweenFrame)->ArgName("running")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// Starts the frame's short animations from Update, as game code does.
struct Churner : Component {
    World* world = nullptr;
    size_t next = 0;
    void Update() override {
        auto& things = world->things;
        for (int i = 0; i < 100; ++i) Tweens::MoveX(things[next++ % things.size()], 1.0f, 0.05f);
        for (int i = 0; i < 10; ++i) {
            Transform* t = things[next++ % things.size()];
            Sequence s = Tweens::NewSequence();
            s.AppendInterval(0.01f).Append(Tweens::Scale(t, 1.2f, 0.02f)).Append(Tweens::Scale(t, 1.0f, 0.02f));
            s.OnComplete([t] { t->SetLocalScale(glm::vec3(1.0f)); });
        }
        for (int i = 0; i < 10; ++i)
            Tweens::Count(3, 0, 0.05f, [w = world](int v) { w->sink += v; }).OnComplete([w = world] { ++w->sink; });
    }
};

void BM_TweenChurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world(n);
    world.engine.ActiveScene().CreateObject("Churner")->AddComponent<Churner>()->world = &world;
    for (int i = 0; i < 120; ++i) world.engine.Frame(kFrame);
    long before = testalloc::AllocationsInProgram();
    for (auto _ : state) world.engine.Frame(kFrame);
    Report(state, testalloc::AllocationsInProgram() - before, Tweens::ActiveCount());
    state.counters["pooled"] = static_cast<double>(TweenSystem::Current().pooledCount());
    benchmark::DoNotOptimize(world.sink);
}
BENCHMARK(BM_TweenChurn)->ArgName("running")->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
