// The runner: the cost of recording every member's trail and placing the followers in one fixed step,
// and the heap allocations of a steady frame of the shipped level (the goal is none). Global operator new
// is replaced to count them.
//
// BM_CrowdStep/N: N crowd members that each record a mark, then the runner's step (forward motion,
// followers placed on the leader's trail), at one frame a fixed step. BM_LevelFrame: the shipped game
// scene, level 2, running with its platforms, camera rig and crowd; reports allocations per 600 frames
// after a warm-up of 120.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/material_with_string.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/register_components.h"
#include "game/runner/marker_manager.h"
#include "platform/input/input.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/settings.h"
#include "support/allocation_count.h"

namespace {

using namespace platform;

void BM_CrowdStep(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    game::RegisterComponents();
    Engine engine;
    Scene& scene = engine.ActiveScene();
    auto* session = scene.CreateObject("GameController")->AddComponent<game::GameController>();
    session->state = game::GameState::Gameplay;
    // The game's scene always has its colour table; without one every member's Awake searches the
    // whole scene for it, which at 32,000 members is the whole cost of building the fixture.
    session->matStrings = scene.CreateObject("Colors")->AddComponent<game::MaterialWithString>();
    GameObject* root = scene.CreateObject("Player");
    GameObject* body = scene.CreateObject("Crowd", root->transform());
    GameObject* main = scene.CreateObject("MainChar", body->transform());
    auto* leader = main->AddComponent<game::AllyCharController>();
    main->AddComponent<game::MarkerManager>();
    auto* runner = root->AddComponent<game::PlayerController>();
    runner->motion().character = body;
    runner->motion().charWidth = 0.6f;
    runner->motion().indexCountGap = 3;
    runner->crowd().allyChars = {leader};
    for (int i = 1; i < members; ++i) {
        GameObject* m = scene.CreateObject("Member", body->transform());
        auto* ally = m->AddComponent<game::AllyCharController>();
        m->AddComponent<game::MarkerManager>();
        runner->crowd().allyChars.push_back(ally);
    }
    runner->motion().move = true;
    for (int i = 0; i < 400; ++i) engine.Frame(0.02);  // trails full, ring buffers warm
    const long before = testalloc::AllocationsInProgram();
    for (auto _ : state) engine.Frame(0.02);
    state.counters["allocs/step"] = benchmark::Counter(static_cast<double>(testalloc::AllocationsInProgram() - before),
                                                       benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrowdStep)->Arg(1000)->Arg(32000)->Arg(128000)->Unit(benchmark::kMillisecond);

void BM_LevelFrame(benchmark::State& state) {
    game::RegisterComponents();
    SettingsStore settings;  // memory only
    Settings::Install(&settings);
    settings.SetInt("Level", 2);
    settings.SetInt("Tutorial", 1);
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        engine->AddSystem(std::make_unique<Input>(), SystemOrder::Input);
        engine->SetSceneSource(std::make_shared<FileSceneSource>());
        std::string error;
        if (!engine->LoadSceneNow("Game", &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        engine->Frame(1.0 / 60);
        game::GameController::Instance->StartGame();
        for (int i = 0; i < 120; ++i) engine->Frame(1.0 / 60);
        state.ResumeTiming();
        const long before = testalloc::AllocationsInProgram();
        for (int i = 0; i < 600; ++i) engine->Frame(1.0 / 60);
        allocations = testalloc::AllocationsInProgram() - before;
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    Settings::Install(nullptr);
    state.counters["allocs/600 frames"] = static_cast<double>(allocations);
}
BENCHMARK(BM_LevelFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
