// A number wall's count-down on the shipped game scene (level 2 with its track, waiting allies and
// obstacles switched off, so that only the wall and the crowd change), against a crowd of 1,000.
//
// BM_WallCountdown/fps:N: a wall of 400 counts down for 1 s: the whole second of frames at N frames a
// second (contact, pulse, fade, counter, batched drops, the falling bodies' physics, the break),
// reported per removal. At 60 frames a second a batch takes two frames, so about 240 of the 400 drop
// before the wall breaks; at 50 every step gets its batch and all 400 drop.
// BM_BigWall/crowd:N: a wall of 100,000 against a crowd of N, two seconds of frames.
// BM_HeldCrowd/fps:N: the same frames with the runner held and no wall, the floor the count-down adds to.
// BM_WallCountdownBig: a wall of 8,000 against a crowd of 10,000 at 60 frames a second; x_real_time is
// the second (and a frame) of game time over the time it took.
// Allocations are counted with a replaced operator new.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_manager.h"
#include "game/obstacles/number_wall.h"
#include "game/register_components.h"
#include "platform/input/input.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/settings.h"
#include "support/allocation_count.h"

namespace {

using namespace platform;

constexpr int kCrowd = 1000;
constexpr int kWall = 400;

// The game scene on level 2, started, with a crowd (1,000 unless told) standing still.
struct Level {
    SettingsStore settings;  // memory only
    std::unique_ptr<Engine> engine;
    bool ok = false;

    explicit Level(int crowd = kCrowd) {
        game::RegisterComponents();
        Settings::Install(&settings);
        settings.SetInt("Level", 2);
        settings.SetInt("Tutorial", 1);
        engine = std::make_unique<Engine>();
        engine->AddSystem(std::make_unique<Input>(), SystemOrder::Input);
        engine->SetSceneSource(std::make_shared<FileSceneSource>());
        std::string error;
        if (!engine->LoadSceneNow("Game", &error)) return;
        engine->Frame(1.0 / 60);
        GameObject* level = game::LevelManager::Instance->activeLevel();
        for (const char* part : {"Track", "Allies", "Obstacles"})
            if (Transform* t = level->transform()->Find(part)) t->gameObject()->SetActive(false);
        game::GameController::Instance->StartGame();
        runner().AddAlly(crowd - 1);
        runner().motion().move = false;
        for (int i = 0; i < 120; ++i) engine->Frame(1.0 / 60);
        ok = runner().GetAllyCount() == crowd;
    }
    ~Level() {
        engine.reset();
        Settings::Install(nullptr);
    }
    game::PlayerController& runner() { return *game::PlayerController::Instance.Get(); }

    // A wall as the prefab makes it: a panel (its first mesh) and a label.
    game::NumberWall& Wall(int count) {
        Scene& scene = engine->ActiveScene();
        GameObject* o = scene.CreateObject("Wall");
        o->tag = "NumberWall";
        o->transform()->SetPosition({0.0f, 0.0f, runner().transform()->position().z + 0.5f});
        GameObject* panel = scene.CreateObject("Panel", o->transform());
        panel->AddComponent<MeshFilter>();
        panel->AddComponent<MeshRenderer>();
        GameObject* label = scene.CreateObject("Label", o->transform());
        auto* wall = o->AddComponent<game::NumberWall>();
        wall->text = label->AddComponent<TextMesh>();
        wall->count = count;
        engine->Frame(1.0 / 60);  // its Start
        return *wall;
    }
};

void CountDown(benchmark::State& state, bool withWall, int crowd = kCrowd, int wallCount = kWall, int fps = 0) {
    if (fps == 0) fps = static_cast<int>(state.range(0));
    const double frame = 1.0 / fps;
    long allocations = 0;
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>(crowd);
        if (!level->ok) {
            state.SkipWithError("the game scene did not load");
            break;
        }
        game::PlayerController& runner = level->runner();
        game::NumberWall* wall = withWall ? &level->Wall(wallCount) : nullptr;
        Ref<GameObject> wallObject = wall ? wall->gameObject() : nullptr;
        const long before = testalloc::AllocationsInProgram();
        state.ResumeTiming();
        runner.motion().obstacleWallHit = true;
        if (wall) {
            Ref<game::PlayerController> self = &runner;
            wall->ReduceCountInTime(1.0f, [self] {
                if (game::PlayerController* p = self.Get()) p->OnObstacleWallDestroyed();
            });
        }
        for (int i = 0; i < fps + 1; ++i) level->engine->Frame(frame);
        state.PauseTiming();
        allocations = testalloc::AllocationsInProgram() - before;
        removed = crowd - runner.GetAllyCount();
        const bool broke = !withWall || (!wallObject && !runner.motion().obstacleWallHit);
        level.reset();
        if (!broke) {
            state.SkipWithError("the wall did not break after its second");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["removed"] = removed;
    state.counters["allocs"] = static_cast<double>(allocations);
    if (withWall && removed > 0) {
        state.counters["per_removal"] =
            benchmark::Counter(static_cast<double>(removed) * static_cast<double>(state.iterations()),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["allocs/removal"] = static_cast<double>(allocations) / removed;
    }
    // The second of game time over the time it took.
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(fps + 1) / fps * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

void BM_WallCountdown(benchmark::State& state) { CountDown(state, true); }
void BM_HeldCrowd(benchmark::State& state) { CountDown(state, false); }
// A wall of 100,000 against a small or a large crowd: the count-down's second and one more, at 60 frames
// a second. The crowd is gone within the first steps and nothing is left to take, so the two seconds
// cost about what the crowd had, far below the two seconds of play.
void BM_BigWall(benchmark::State& state) {
    const int crowd = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>(crowd);
        if (!level->ok) {
            state.SkipWithError("the game scene did not load");
            break;
        }
        game::PlayerController& runner = level->runner();
        game::NumberWall& wall = level->Wall(100000);
        state.ResumeTiming();
        runner.motion().obstacleWallHit = true;
        wall.ReduceCountInTime(1.0f);
        for (int i = 0; i < 120; ++i) level->engine->Frame(1.0 / 60);
        state.PauseTiming();
        const bool emptied = runner.GetAllyCount() == 0;
        level.reset();
        if (!emptied) {
            state.SkipWithError("the crowd outlived the wall");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BigWall)->ArgName("crowd")->Arg(3)->Arg(1000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WallCountdown)->ArgName("fps")->Arg(60)->Arg(50)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldCrowd)->ArgName("fps")->Arg(60)->Arg(50)->Iterations(8)->Unit(benchmark::kMillisecond);

// A wall of 8,000 against a crowd of 10,000: each removal's text and fall cost the same however many
// animations are alive.
void BM_WallCountdownBig(benchmark::State& state) { CountDown(state, true, 10000, 8000, 60); }
BENCHMARK(BM_WallCountdownBig)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
