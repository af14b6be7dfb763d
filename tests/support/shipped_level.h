// A shipped level played by its winning script (content/demo/win-level-N.input) the way a headless run
// plays it: the loading screen first, the session's systems, seed 1, level N stored with its tutorial
// done, no drawing, the script's input fed frame by frame at 60 frames a second, until the
// level-complete screen has been up 3 s. Shared by the level benchmark (its speed and allocations) and
// the test that holds play to no heap allocation after load.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/input_script.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_manager.h"
#include "game/register_components.h"
#include "platform/backend/headless/virtual_clock.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/engine_link.h"
#include "platform/reflect/content_library.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/loop.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/settings.h"
#include "platform/tween/tween.h"

namespace testsupport {

inline std::string WinningScriptPath(int level) {
    return std::string(FLIPCROWD_CONTENT_DIR) + "/demo/win-level-" + std::to_string(level) + ".input";
}

struct ShippedLevelRun {
    std::string error;   // the scene or the script did not load
    bool won = false;    // the level-complete screen came up
    double played = 0;   // game seconds from the frame after the game scene loaded
    double wall = 0;     // the time those frames took
    int members = 0;     // the crowd at the end
    size_t listed = 0;   // the levels the game scene lists
};

// Plays `level`; `play(step)` is called once the game scene has run its first frame and must call
// `step()` until it returns false (each call one frame), so a caller can wrap exactly the frames
// after load (a benchmark's timer, an allocation counter).
template <class Play>
ShippedLevelRun PlayShippedLevel(int level, Play&& play) {
    using namespace platform;
    ShippedLevelRun run;
    const auto script = app::LoadInputScript(WinningScriptPath(level), run.error);
    if (!script) return run;
    game::RegisterComponents();
    constexpr double kFrame = 1.0 / 60;
    SettingsStore settings;  // memory only
    settings.SetInt("Level", level);
    settings.SetInt("Tutorial", 1);
    Settings::Install(&settings);
    Random::InitState(1);
    std::vector<std::pair<double, InputEvent>> events;
    for (const app::ScriptCommand& c : *script)
        for (const app::ScriptInput& in : app::InputEventsFor(c, 540, 960))
            events.push_back({c.time + in.frame * kFrame, in.event});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    {
        auto engine = std::make_unique<Engine>();
        engine->AddSystem(std::make_unique<Input>(), SystemOrder::Input);
        Input::SetScreenSize(540, 960);
        AddPhysics(*engine);
        engine->AddSystem(std::make_unique<TweenSystem>(*engine), SystemOrder::Tweens);
        auto source = std::make_shared<FileSceneSource>();
        engine->SetSceneSource(source);
        ContentLibrary::SetRoot(source->root());
        if (!engine->LoadSceneNow("Loading", &run.error)) {
            Settings::Install(nullptr);
            return run;
        }
        backend::VirtualClock clock(kFrame);
        Loop loop(*engine, clock);
        size_t next = 0;
        loop.SetBeforeFrame([&] {
            const double now = clock.frameStart() + 1e-9;
            while (next < events.size() && events[next].first <= now) Input::Push(events[next++].second);
            return true;
        });
        while (engine->ActiveScene().name() != "Game" && loop.framesRun() < 600) loop.Step();
        loop.Step();  // the game scene's first frame
        const double start = clock.frameStart();
        double completedAt = -1;
        auto step = [&] {
            if (clock.frameStart() >= 90.0 || (completedAt >= 0 && clock.frameStart() >= completedAt + 3.0)) return false;
            loop.Step();
            if (completedAt < 0 && game::GameController::Instance &&
                game::GameController::Instance->state == game::GameState::Completed)
                completedAt = clock.frameStart();
            return true;
        };
        const auto began = std::chrono::steady_clock::now();
        play(step);
        run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        run.played = clock.frameStart() - start;
        run.won = completedAt >= 0;
        run.members = game::PlayerController::Instance ? game::PlayerController::Instance->GetAllyCount() : 0;
        run.listed = game::LevelManager::Instance ? game::LevelManager::Instance->levels.size() : 0;
    }
    Settings::Install(nullptr);
    return run;
}

}  // namespace testsupport
