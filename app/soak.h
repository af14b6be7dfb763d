// The soak: many headless runs in one process, one after another, each from random but legal stored
// settings and with random input chosen every frame from what the screen offers, while the checker below
// watches what must always hold. The first run that breaks something is saved as a replay that shows it
// again with `flipcrowd --headless --replay FILE`.
//
//   flipcrowd soak --runs N --seed S [--level L] [--max-seconds X] [--out DIR]
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/flow/game_state.h"

namespace platform {
class Scene;
}
namespace game {
class PlayerController;
class MarkerManager;
}  // namespace game

namespace app {

// What must hold after every frame of a run. Fed the run's trace lines (session moves, scene loads,
// logged errors) as they come and asked after each frame; the first fault found is kept.
class InvariantChecker {
public:
    void OnTrace(const nlohmann::ordered_json& line);
    // Checks the live scene; returns the first fault of the run so far, or empty.
    std::string AfterFrame();
    const std::string& fault() const { return fault_; }

    // The single checks, each empty when it holds.
    static std::string CheckRoster(const game::PlayerController& player);
    static std::string CheckCountLabel(const game::PlayerController& player);
    static std::string CheckBalance();
    static std::string CheckTrail(const game::MarkerManager& trail);
    static std::string CheckTrails(platform::Scene& scene);
    // The moves of the session state one scene allows.
    static bool Allowed(game::GameState from, game::GameState to);

private:
    void Fail(const std::string& what) {
        if (fault_.empty()) fault_ = what;
    }
    static constexpr long kSweepFrames = 30;
    std::string fault_;
    game::GameState state_ = game::GameState::Idle;
    long frames_ = 0;
};

// `flipcrowd soak ...`: returns the exit status (0 all runs clean, 1 a broken invariant, 2 bad flags).
int RunSoak(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
