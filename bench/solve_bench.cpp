// `flipcrowd solve` on each shipped level with its default budget on 4 processes, as a level designer runs
// it: the wall time of the search alone (random:0) and with the 200 random players (random:1). The runs
// play in flipcrowd-sim beside this program (built with it), as they do beside flipcrowd.
//
// BM_Solve/level:L/random:R for the 15 shipped levels, one solve per iteration. Counters: reward (the best
// found), search_s (the search's own wall seconds, as the solve line prints them: the beam, the tries of
// the choices off the winner's path and the checked replay), idle_s (idle_max). The target: under 10 s a
// level on 4 cores.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/solve.h"

namespace {

void BM_Solve(benchmark::State& state) {
    const std::string level = std::to_string(state.range(0));
    const bool random = state.range(1) != 0;
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "flipcrowd-solve-bench";
    double reward = 0, searched = 0, idle = 0;
    for (auto _ : state) {
        std::vector<std::string> args = {"--level", level, "--jobs", "4", "--json", "--out", out.string()};
        if (!random) args.push_back("--no-random");
        std::ostringstream lines, err;
        if (app::RunSolve(args, lines, err) != 0) {
            state.SkipWithError(("solve failed: " + err.str()).c_str());
            break;
        }
        const nlohmann::json row = nlohmann::json::parse(lines.str(), nullptr, false);
        if (row.is_object()) {
            reward = row.value("reward", 0);
            searched = row.value("search_seconds", 0.0);
            idle = row.value("idle_max", 0.0);
        }
    }
    state.counters["reward"] = reward;
    state.counters["search_s"] = searched;
    state.counters["idle_s"] = idle;
    std::filesystem::remove_all(out);
}
BENCHMARK(BM_Solve)
    ->ArgNames({"level", "random"})
    ->ArgsProduct({benchmark::CreateDenseRange(1, 15, 1), {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
