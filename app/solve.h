// `flipcrowd solve`: a player bot that finds, by search on the game's own headless simulation, an input
// that wins a level with the highest reward it can find, and writes it down as a replay.
//
//   flipcrowd solve [--content DIR] [--level N | --all] [--settings FILE] [--budget G] [--max-wall S]
//                   [--jobs J] [--seed S] [--out DIR] [--json] [--no-random] [--write-par]
//
// One line a level (with --json one JSON object a line): won or not found in the budget, the reward and
// final tile multiplier, the game seconds from the start tap to Completed, the swipes, the longest stretch
// with nothing to decide, the share of random players that win, the search's wall seconds and the replay
// (DIR/solve-level-N.replay). Exit status 0 when every level asked for was won, 1 when one was not, 2 for
// bad arguments or content that cannot be played. The search is in app/solve_search.h, its runs in
// app/solve_node.h; docs/solve.md tells how it searches and what it found. Linux only.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

int RunSolve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
