// The searching side of `flipcrowd solve`: a beam search over the node processes of app/solve_node.h,
// widened until its budget of simulated game seconds is spent, and the random players' share of wins.
//
// Contract: for the same setup, budget and seed the result is the same whatever `jobs` is: every choice
// is made once all the runs it compares have reported, in an order fixed by the runs' own input (fewer
// swipes first, then earlier ones), never by which process answered first. Only `maxWall` can cut a
// search short at a point that depends on the machine, and the result then says so.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/solve_node.h"

namespace app::solve {

struct SearchLimits {
    double budget = 3000.0;  // game seconds simulated, over all runs of one level
    double maxWall = 120.0;  // wall seconds for one level's search
    int jobs = 1;            // processes simulating at once
    int widest = 256;        // the widest beam tried
    int only = 0;            // set: this one beam width alone, no widening (figures, tests)
};

struct LevelOutcome {
    bool won = false;
    int reward = 0, score = 0, swipes = 0;
    double multiplier = 0.0;  // the final tile's
    double seconds = 0.0;     // game seconds from the start tap to Completed
    double idleMax = 0.0;     // game seconds
    double spent = 0.0;       // game seconds simulated
    long runs = 0;            // node processes the search made
    int width = 0;            // the widest beam searched
    bool wallStopped = false;
    std::string fault;        // the first invariant a run broke
    std::string error;        // the level could not be searched at all
    int winner = -1;          // the winning process's socket, kept for Write
    std::vector<std::pair<int32_t, Swipe>> input;  // the winner's swipes: the frame each begins in, which way
    std::string verified;     // set when the winning input, played again with the checks, did not win alike
    std::string idleNote;     // set when idle_max rests on the search's runs alone, and why
};

// Searches from the root node process (at frame 0 of the level's session; its socket `root`).
LevelOutcome Search(int root, const SearchLimits& limits);

// Plays the winner's input again from the root (frame 0) with the soak's invariants checked after every
// frame, as the search's own runs are not; when it wins alike, that run becomes the winner (and writes the
// replay). Otherwise `verified` says what happened.
void Verify(int root, LevelOutcome& outcome);

// The winner writes its replay (and, when `tracePath` is not empty, the trace it saw) and ends. False
// with `error` set when it could not.
bool WriteWinner(LevelOutcome& outcome, const std::string& replayPath, const std::string& tracePath,
                 std::string& error);
// Ends the winner's process without a word (nothing to write).
void DropWinner(LevelOutcome& outcome);

// The share of `runs` random players (the soak's, seeded from `seed` and their index) that win the level
// from the root node's state at frame 0. Nothing when the wall limit stopped it first.
std::optional<double> RandomWinShare(int root, uint32_t seed, int runs, int jobs, double maxWall,
                                     std::string& fault);

}  // namespace app::solve
