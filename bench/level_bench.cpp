// A whole level simulated headless without drawing, as a soak run or a replay plays it: the shipped game
// scene on level 1 with a crowd of about 200, for 40 s of game time at 60 frames a second (2,400 frames,
// 2,000 fixed steps). The runner's forward speed is raised to 12 so that the 40 s hold the whole level:
// waiting allies, coins, colour strips, saw blades, enemies, colour changers, the high platform over the
// blocker (two swipes up, given by depth as a script would), the finish line and the bonus row. The
// crowd is grown to 200 by copies once the run starts.
//
// BM_Level/crowd:N/speed:S: one such run per iteration (loading and growing the crowd are not timed);
// speed 5, the level's own, covers most of the level (z 0 to about 200 of 256) instead. Counters:
// x_real_time (40 s over the time measured), members (the crowd at the end), z (where the runner got to).
// The target is 2,000 times real time: under 20 ms for the 40 s.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/register_components.h"
#include "platform/input/input.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/settings.h"

namespace {

using namespace platform;

void BM_Level(benchmark::State& state) {
    const int crowd = static_cast<int>(state.range(0));
    const float speed = static_cast<float>(state.range(1));
    game::RegisterComponents();
    SettingsStore settings;  // memory only
    Settings::Install(&settings);
    int members = 0;
    float reached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settings.SetInt("Level", 1);
        settings.SetInt("Tutorial", 1);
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
        game::PlayerController& runner = *game::PlayerController::Instance.Get();
        runner.motion().forwardSpeed = speed;
        runner.AddAlly(crowd - runner.GetAllyCount());
        int swipes = 0;
        state.ResumeTiming();
        for (int frame = 0; frame < 2400; ++frame) {
            // Up under the high platform as it begins, then around its edge onto its top.
            const float z = runner.transform()->position().z;
            if ((swipes == 0 && z >= 134.0f) || (swipes == 1 && z >= 142.0f)) {
                runner.OnSwipeUp();
                ++swipes;
            }
            engine->Frame(1.0 / 60);
        }
        state.PauseTiming();
        members = runner.GetAllyCount();
        reached = runner.transform()->position().z;
        engine.reset();
        state.ResumeTiming();
    }
    Settings::Install(nullptr);
    state.counters["x_real_time"] =
        benchmark::Counter(40.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["members"] = members;
    state.counters["z"] = reached;
}
BENCHMARK(BM_Level)
    ->Args({200, 12})
    ->Args({200, 5})
    ->ArgNames({"crowd", "speed"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
