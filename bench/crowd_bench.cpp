// The crowd on the shipped game scene (level 2, its track and waiting allies switched off so that nothing
// but the crowd changes): growing it by copies, dropping members, a steady frame's heap allocations, and
// drawing it. Global operator new is replaced to count allocations.
//
// BM_AddAlly: AddAlly(10000) on a crowd of 1, per member (copies are clones of the main character).
// BM_DropAllies: DropAllies(1000) on a crowd of 1001, per member (each becomes a falling body).
// BM_CrowdFrame/texts:N: frames with a crowd of 1,000 running, after a warm-up; with texts:1 every frame
// also shows a gain and a loss text from the pool. Reports allocations per 600 frames.
// BM_DrawCrowd: one drawn frame (finished on the GPU) of that crowd at 540 x 960 into an offscreen
// framebuffer, on whatever GL the machine has (Mesa's llvmpipe here; LP_NUM_THREADS picks its threads).
// BM_DrawGame/level:L/crowd:N: the whole game as the screen shows it: level L with its track, scenery,
// waiting allies and the HUD, a crowd of N running, 600 frames an iteration each drawn and finished
// (bench/drawn_frames.h).
#include <benchmark/benchmark.h>

#include <memory>

#include "drawn_frames.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_manager.h"
#include "game/register_components.h"
#include "platform/backend/headless/egl_context.h"
#include "platform/input/input.h"
#include "platform/render/canvas_system.h"
#include "platform/render/gl.h"
#include "platform/render/render_system.h"
#include "platform/render/render_target.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/settings.h"
#include "support/allocation_count.h"

namespace {

using namespace platform;

// The game scene on a level (2 unless told), started, with its track and waiting allies switched off
// unless the whole level is asked for.
struct Level {
    SettingsStore settings;  // memory only
    std::unique_ptr<Engine> engine;
    bool ok = false;

    explicit Level(bool draw = false, int number = 2, bool whole = false) {
        game::RegisterComponents();
        Settings::Install(&settings);
        settings.SetInt("Level", number);
        settings.SetInt("Tutorial", 1);
        engine = std::make_unique<Engine>();
        engine->AddSystem(std::make_unique<Input>(), SystemOrder::Input);
        if (draw) engine->AddSystem(std::make_unique<RenderSystem>(), SystemOrder::Drawing);
        if (draw && whole) engine->AddSystem(std::make_unique<CanvasSystem>(), SystemOrder::Canvas);
        engine->SetSceneSource(std::make_shared<FileSceneSource>());
        std::string error;
        if (!engine->LoadSceneNow("Game", &error)) return;
        engine->Frame(1.0 / 60);
        GameObject* level = game::LevelManager::Instance->activeLevel();
        if (!whole)
            for (const char* part : {"Track", "Allies"})
                if (Transform* t = level->transform()->Find(part)) t->gameObject()->SetActive(false);
        game::GameController::Instance->StartGame();
        engine->Frame(1.0 / 60);
        ok = true;
    }
    ~Level() {
        engine.reset();
        Settings::Install(nullptr);
    }
    game::PlayerController& runner() { return *game::PlayerController::Instance.Get(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(1.0 / 60);
    }
};

void BM_AddAlly(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        if (!level->ok) {
            state.SkipWithError("the game scene did not load");
            break;
        }
        state.ResumeTiming();
        level->runner().AddAlly(10000);
        state.PauseTiming();
        const bool grew = level->runner().GetAllyCount() == 10001;
        level.reset();
        if (!grew) {
            state.SkipWithError("the crowd did not grow");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["per_member"] = benchmark::Counter(10000.0 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddAlly)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_DropAllies(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        if (!level->ok) {
            state.SkipWithError("the game scene did not load");
            break;
        }
        level->runner().AddAlly(1000);
        state.ResumeTiming();
        level->runner().DropAllies(1000);
        state.PauseTiming();
        const bool dropped = level->runner().GetAllyCount() == 1;
        level.reset();
        if (!dropped) {
            state.SkipWithError("the crowd did not drop");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["per_member"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DropAllies)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CrowdFrame(benchmark::State& state) {
    const bool texts = state.range(0) != 0;
    Level level;
    if (!level.ok) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    game::PlayerController& runner = level.runner();
    runner.AddAlly(999);
    auto frame = [&] {
        if (texts) {
            runner.CoinAcquired(0);
            runner.OnCountDecreased(0);
        }
        level.engine->Frame(1.0 / 60);
    };
    for (int i = 0; i < 300; ++i) frame();  // trails full, pools and records grown
    long allocations = 0;
    for (auto _ : state) {
        const long before = testalloc::AllocationsInProgram();
        for (int i = 0; i < 600; ++i) frame();
        allocations = testalloc::AllocationsInProgram() - before;
    }
    state.counters["allocs/600 frames"] = static_cast<double>(allocations);
    state.counters["crowd"] = runner.GetAllyCount();
}
BENCHMARK(BM_CrowdFrame)->ArgName("texts")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DrawCrowd(benchmark::State& state) {
    std::string error;
    std::unique_ptr<HeadlessGlContext> gl = HeadlessGlContext::Create(error);
    if (!gl || !gl->MakeCurrent()) {
        state.SkipWithError(("no GL: " + error).c_str());
        return;
    }
    {
        Level level(true);
        if (!level.ok) {
            state.SkipWithError("the game scene did not load");
            return;
        }
        RenderTarget target;
        if (!target.Create({540, 960}, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto* render = level.engine->System<RenderSystem>();
        render->SetOutput(target.framebuffer(), target.size());
        level.runner().AddAlly(static_cast<int>(state.range(0)) - 1);
        level.Frames(120);
        glFinish();
        for (auto _ : state) {
            level.engine->Frame(1.0 / 60);
            glFinish();
        }
        state.counters["instances"] = static_cast<double>(render->stats().instances);
        state.counters["triangles"] = static_cast<double>(render->stats().triangles);
    }
}
BENCHMARK(BM_DrawCrowd)
    ->ArgName("crowd")
    ->Arg(1)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

void BM_DrawGame(benchmark::State& state) {
    std::string error;
    std::unique_ptr<HeadlessGlContext> gl = HeadlessGlContext::Create(error);
    if (!gl || !gl->MakeCurrent()) {
        state.SkipWithError(("no GL: " + error).c_str());
        return;
    }
    {
        Level level(true, static_cast<int>(state.range(0)), true);
        if (!level.ok) {
            state.SkipWithError("the game scene did not load");
            return;
        }
        RenderTarget target;
        if (!target.Create({540, 960}, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto* render = level.engine->System<RenderSystem>();
        render->SetOutput(target.framebuffer(), target.size());
        level.runner().AddAlly(static_cast<int>(state.range(1)) - 1);
        level.Frames(60);
        glFinish();
        bench::TimeDrawnFrames(state, 600, [&] { level.engine->Frame(1.0 / 60); });
        state.counters["crowd_at_end"] = level.runner().GetAllyCount();
        state.counters["draw_calls"] = render->stats().drawCalls;
        state.counters["instances"] = static_cast<double>(render->stats().instances);
        state.counters["triangles"] = static_cast<double>(render->stats().triangles);
    }
}
BENCHMARK(BM_DrawGame)
    ->ArgNames({"level", "crowd"})
    ->Args({1, 1})
    ->Args({1, 1000})
    ->Args({2, 1000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
