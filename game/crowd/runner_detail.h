// Small helpers shared by RunnerMotion's two source files (runner_motion.cpp, runner_trail.cpp).
#pragma once

#include <cmath>

#include "game/crowd/ally_char_controller.h"
#include "game/flow/game_controller.h"
#include "game/runner/marker_manager.h"

namespace game::runner_detail {

inline bool Playing() {
    const GameController* session = GameController::Instance.Get();
    return session && session->state == GameState::Gameplay;
}

inline MarkerManager* TrailOf(const AllyCharController* member) {
    return member ? member->GetComponent<MarkerManager>() : nullptr;
}

// Trace values to the thousandth.
inline double Round3(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

}  // namespace game::runner_detail
