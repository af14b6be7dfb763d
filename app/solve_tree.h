// Private to the search (app/solve_search.cpp, solve_idle.cpp): the tree one beam grows, a node a run
// stopped at a decision point (or ended), and the fixed orders the beam ranks its runs and wins by.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/solve_jobs.h"
#include "app/solve_node.h"

namespace app::solve {

using SwipeList = std::vector<std::pair<int32_t, Swipe>>;  // (the frame it begins in, which way)

struct TreeNode {
    enum class End { Open, Won, Lost, Pruned, Alias };
    int parent = -1;
    Swipe action = Swipe::None;
    SwipeList swipes;  // the chosen swipes from the start, in order
    NodeReport report;
    int fd = -1;
    End end = End::Open;
    int alias = -1;
    std::vector<int> children;
    std::vector<int> unborn;  // copies asked for whose sockets have not come yet, in fork order
};

// Fewer swipes first, then the earlier (and up before down) at the first difference: a fixed order that
// breaks every tie the game's state leaves.
inline bool InputBefore(const TreeNode& a, const TreeNode& b) {
    if (a.swipes.size() != b.swipes.size()) return a.swipes.size() < b.swipes.size();
    return a.swipes < b.swipes;
}

// The better of two wins: the higher reward, then the input order.
inline bool BetterWin(const TreeNode& a, const TreeNode& b) {
    if (a.report.reward != b.report.reward) return a.report.reward > b.report.reward;
    return InputBefore(a, b);
}

// Which of two runs at the same tick the beam keeps first: the larger crowd and score, then the farther
// along (a knock-back costs ground), then the input order.
inline bool Promising(const TreeNode& a, const TreeNode& b) {
    const int va = a.report.crowd + a.report.score, vb = b.report.crowd + b.report.score;
    if (va != vb) return va > vb;
    if (a.report.z != b.report.z) return a.report.z > b.report.z;
    return InputBefore(a, b);
}

struct IdleLimits {
    int jobs = 1;
    double budget = 3000.0;         // game seconds the tries may simulate (beside the search's own)
    WallClock::time_point started;  // when the level's search began (for the wall limit)
    double maxWall = 120.0;
};

struct IdleMeasure {
    double idleMax = 0.0;      // game seconds
    double spent = 0.0;        // game seconds the tries simulated
    bool wallStopped = false;  // the wall limit stopped the tries
    std::string note;          // set when the figure rests on the search's runs alone, and why
};

// Along the winner's path (node `winner` of `tree`): the longest game time between two decision points
// at which the choices differ, counting the start of play and the Completed state as the ends. A choice
// the beam did not show to be as good as the winner's is tried on the game, from the root process (at
// frame 0), with the repairs a good player would make; it differs only when none of them reaches the
// winner's reward.
IdleMeasure MeasureIdle(int root, const std::vector<TreeNode>& tree, int winner, const IdleLimits& limits);

}  // namespace app::solve
