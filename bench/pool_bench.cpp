// Object pools under a burst: a pool already holding N copies (handed out and not back yet, the way a
// wall's count-down leaves its floating texts), then one more copy spawned and returned, as each loss
// of the burst does. BM_PoolSpawnReturn/held:N is the time of that pair; it should not grow with N.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/pool/object_pool.h"
#include "platform/runtime/engine.h"

namespace {

using platform::Engine;
using platform::GameObject;
using platform::ObjectPool;

void BM_PoolSpawnReturn(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    Engine engine;
    platform::Scene& scene = engine.ActiveScene();
    GameObject* prefab = scene.CreateInactiveObject("Text");
    GameObject* holder = scene.CreateInactiveObject("TextPool");
    auto* pool = holder->AddComponent<ObjectPool>();
    pool->poolName = "Texts";
    pool->items.push_back({prefab, 16});
    holder->SetActive(true);
    std::vector<GameObject*> out;
    out.reserve(held);
    for (int i = 0; i < held; ++i) out.push_back(pool->Spawn(prefab));
    // Warm: the copy the loop reuses exists.
    pool->Despawn(pool->Spawn(prefab));
    for (auto _ : state) {
        GameObject* copy = pool->Spawn(prefab);
        benchmark::DoNotOptimize(copy);
        pool->Despawn(copy);
    }
    state.counters["copies"] = pool->CopyCount(prefab);
}
BENCHMARK(BM_PoolSpawnReturn)->ArgName("held")->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
