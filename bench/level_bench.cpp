// A whole level simulated headless without drawing, as a soak run or a replay plays it: the shipped game
// scene on level 1 with a crowd of about 200, for 40 s of game time at 60 frames a second (2,400 frames,
// 2,000 fixed steps). The runner's forward speed is raised to 12 so that the 40 s hold the whole level
// and a long run past the finish line: waiting allies, coins, saw blades, gates, the high platform over
// the blocker, the finish line and the bonus row. The swipes are the level's winning script's
// (content/demo/win-level-1.input), given by depth: each where the script's swipe falls at the level's
// own speed, so that the run follows the winning way however the level is laid out. The crowd is grown
// to 200 by copies once the run starts.
//
// BM_Level/crowd:N/speed:S: one such run per iteration (loading and growing the crowd are not timed);
// speed 5, the level's own, covers less of it in the 40 s. Counters: x_real_time (40 s over the time
// measured), members (the crowd at the end), z (where the runner got to). A run whose crowd did not
// reach the finish line is an error: the level has changed under the swipes. The target is 3,000 times
// real time for the speed-12 row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/input_script.h"

#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/register_components.h"
#include "game/flow/level_manager.h"
#include "platform/backend/headless/virtual_clock.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/engine_link.h"
#include "platform/reflect/content_library.h"
#include "platform/runtime/loop.h"
#include "platform/tween/tween.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/settings.h"
#include "support/allocation_count.h"
#include "support/shipped_level.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

namespace {

using namespace platform;

// The winning script's swipes as depths: the runner's z at each swipe when the level is played at its
// own forward speed from the script's first tap. `up` tells the direction.
struct SwipeAt {
    float z;
    bool up;
};
std::vector<SwipeAt> WinningSwipes(int level, float ownSpeed, std::string& error) {
    const std::string path = std::string(FLIPCROWD_CONTENT_DIR) + "/demo/win-level-" + std::to_string(level) + ".input";
    const auto script = app::LoadInputScript(path, error);
    std::vector<SwipeAt> swipes;
    if (!script) return swipes;
    double tap = -1;
    for (const app::ScriptCommand& c : *script) {
        if (c.kind == app::ScriptCommand::Kind::Tap && tap < 0) tap = c.time;
        if (c.kind == app::ScriptCommand::Kind::Swipe && tap >= 0 && (c.argument == "up" || c.argument == "down"))
            swipes.push_back({ownSpeed * static_cast<float>(c.time - tap), c.argument == "up"});
    }
    if (swipes.empty()) error = path + ": no swipes after a tap";
    return swipes;
}

void BM_Level(benchmark::State& state) {
    const int crowd = static_cast<int>(state.range(0));
    const float speed = static_cast<float>(state.range(1));
    game::RegisterComponents();
    SettingsStore settings;  // memory only
    Settings::Install(&settings);
    int members = 0;
    float reached = 0;
    std::vector<SwipeAt> swipes;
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
        if (swipes.empty()) {
            swipes = WinningSwipes(1, runner.motion().forwardSpeed, error);
            if (swipes.empty()) {
                state.SkipWithError(error.c_str());
                break;
            }
        }
        runner.motion().forwardSpeed = speed;
        runner.AddAlly(crowd - runner.GetAllyCount());
        size_t next = 0;
        state.ResumeTiming();
        for (int frame = 0; frame < 2400; ++frame) {
            const float z = runner.transform()->position().z;
            if (next < swipes.size() && z >= swipes[next].z) {
                if (swipes[next].up)
                    runner.OnSwipeUp();
                else
                    runner.OnSwipeDown();
                ++next;
            }
            engine->Frame(1.0 / 60);
        }
        state.PauseTiming();
        members = runner.GetAllyCount();
        reached = runner.transform()->position().z;
        const bool finished = runner.motion().finishLineReached && members > 0;
        engine.reset();
        state.ResumeTiming();
        if (speed > 5.0f && !finished) {
            state.SkipWithError("the crowd did not reach the finish line: the level has changed under the swipes");
            break;
        }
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

// ---------------------------------------------------------------------------------------------------
// Every shipped level played by its winning script

// The levels the game scene lists, read from the file itself so that a level added there is measured
// without touching this file; each is played by content/demo/win-level-N.input.
int ShippedLevelCount() {
    std::ifstream file(std::string(FLIPCROWD_CONTENT_DIR) + "/scenes/Game.json");
    const nlohmann::json scene = nlohmann::json::parse(file, nullptr, false);
    int count = 0;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& object) {
        for (const auto& c : object.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "LevelManager" && c.contains("_Levels"))
                count = std::max(count, static_cast<int>(c["_Levels"].size()));
        for (const auto& child : object.value("children", nlohmann::json::array())) walk(child);
    };
    if (scene.is_object())
        for (const auto& object : scene.value("objects", nlohmann::json::array())) walk(object);
    return count;
}

// BM_ShippedLevel/level:N: the game as a headless run plays it (loading screen first, the session's
// systems, seed 1, level N stored with its tutorial done), fed the winning script's input frame by frame
// at 60 frames a second, until the level-complete screen has been up 3 s (tests/support/shipped_level.h).
// Timed from the first frame after the game scene loaded; `allocations` counts every heap allocation of
// the program over the same frames (the most of any iteration), `x_real_time` is the game time played
// over the time it took. FLIPCROWD_ALLOCATION_STACKS=1 prints where the allocations of the last
// iteration came from.
// Under `valgrind --tool=callgrind --collect-atstart=no` only the timed frames are counted.
void PlayFramesCounted() {
#ifdef CALLGRIND_TOGGLE_COLLECT
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

void BM_ShippedLevel(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const bool stacks = std::getenv("FLIPCROWD_ALLOCATION_STACKS") != nullptr;
    long allocations = 0;
    double played = 0, wall = 0;
    int members = 0;
    std::string report;
    for (auto _ : state) {
        state.PauseTiming();
        const testsupport::ShippedLevelRun run = testsupport::PlayShippedLevel(level, [&](auto& step) {
            std::unique_ptr<testalloc::AllocationStacks> recorder;
            if (stacks) recorder = std::make_unique<testalloc::AllocationStacks>(4096);
            const long before = testalloc::AllocationsInProgram();
            state.ResumeTiming();
            PlayFramesCounted();
            while (step()) {
            }
            PlayFramesCounted();
            state.PauseTiming();
            // The most of any iteration: the first one is a fresh process's first play of the level.
            allocations = std::max(allocations, testalloc::AllocationsInProgram() - before);
            if (recorder) {
                recorder->Stop();
                report = recorder->Report(60, 7);
            }
        });
        state.ResumeTiming();
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        played += run.played;
        wall += run.wall;
        members = run.members;
        if (!run.won) {
            state.SkipWithError(("level " + std::to_string(level) + " was not won by its script").c_str());
            break;
        }
        if (static_cast<int>(run.listed) != ShippedLevelCount()) {
            state.SkipWithError("the game scene lists another number of levels than its file read here");
            break;
        }
    }
    if (stacks) std::fprintf(stderr, "level %d:\n%s\n", level, report.c_str());
    state.counters["x_real_time"] = wall > 0 ? played / wall : 0;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["members"] = members;
}

const bool kShippedLevelsRegistered = [] {
    const int count = ShippedLevelCount();
    for (int level = 1; level <= std::max(count, 1); ++level)
        benchmark::RegisterBenchmark("BM_ShippedLevel", BM_ShippedLevel)
            ->ArgName("level")
            ->Arg(level)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
