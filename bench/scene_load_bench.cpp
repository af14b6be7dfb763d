// Reading and building the game scene (content/scenes/Game.json) with the game's components registered.
//
//   BM_SceneParse   the file and its prefabs read and checked (what the loading thread does)
//   BM_SceneBuild   a parsed scene made into objects (main thread); the objects stay held, asleep
//   BM_SceneReload  Engine::LoadSceneNow on a scene that has run its first frame, as retry does: parse,
//                   build, tear the old scene down, wake the new one (Awake, OnEnable)
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/register_components.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/haptics.h"

namespace {

using platform::Engine;
using platform::FileSceneSource;
using platform::Scene;

const char* const kScene = "Game";

void RegisterOnce() {
    static const bool done = [] {
        game::RegisterComponents();
        // Nothing a benchmark does should reach a device or the disk.
        platform::Haptics::SetBackendEnabled(false);
        return true;
    }();
    (void)done;
}

void BM_SceneParse(benchmark::State& state) {
    RegisterOnce();
    Engine engine;
    FileSceneSource source;
    std::string error;
    for (auto _ : state) {
        auto data = source.Parse(kScene, error);
        if (!data) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(data.get());
    }
}
BENCHMARK(BM_SceneParse)->Unit(benchmark::kMicrosecond);

void BM_SceneBuild(benchmark::State& state) {
    RegisterOnce();
    Engine engine;
    FileSceneSource source;
    std::string error;
    auto data = source.Parse(kScene, error);
    if (!data) {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t objects = 0;
    for (auto _ : state) {
        auto scene = std::make_unique<Scene>(kScene);
        if (!source.Build(*data, *scene, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        objects = scene->objectCount();
        state.PauseTiming();
        scene.reset();  // the held roots never woke, so this is only freeing
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMicrosecond);

void BM_SceneReload(benchmark::State& state) {
    RegisterOnce();
    // No settings store is installed, so the stored level comes from the process's memory-only one.
    Engine engine;
    engine.SetSceneSource(std::make_shared<FileSceneSource>());
    std::string error;
    if (!engine.LoadSceneNow(kScene, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine.Frame(1.0 / 60);
    for (auto _ : state) {
        if (!engine.LoadSceneNow(kScene, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // The first frame (every Start: the level is cloned in) belongs to play, not to loading.
        state.PauseTiming();
        engine.Frame(1.0 / 60);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(engine.ActiveScene().objectCount());
}
BENCHMARK(BM_SceneReload)->Unit(benchmark::kMicrosecond);

}  // namespace
