// Random players: the share of the soak's random players that win a level (app/solve_search.h).

#include <unistd.h>

#include "app/random_player.h"
#include "app/solve_jobs.h"
#include "app/solve_search.h"

namespace app::solve {

std::optional<double> RandomWinShare(int root, uint32_t seed, int runs, int jobs, double maxWall,
                                     std::string& fault) {
    Jobs pool(jobs, WallClock::now(), maxWall);
    int won = 0, ended = 0;
    std::vector<int> fds(static_cast<size_t>(runs), -1);
    // Starting run k is a job on the root, which forks the player's process and is done; the run's own
    // job (tagged runs + k) takes its place at once, since the player plays from the moment it exists.
    for (int k = 0; k < runs; ++k) {
        NodeCommand c;
        c.kind = NodeCommand::Kind::RandomRun;
        c.seed = RunSeed(seed, k);
        pool.Queue(root, c, k, true);
    }
    const bool whole = pool.Drain(
        [&](int tag, const NodeReport& r, int passed) {
            if (r.kind == NodeReport::Kind::Child) {
                fds[static_cast<size_t>(tag)] = passed;
                pool.Queue(passed, std::nullopt, runs + tag, false, true);
                return;
            }
            const int k = tag >= runs ? tag - runs : tag;
            if (fds[static_cast<size_t>(k)] >= 0) close(fds[static_cast<size_t>(k)]);
            fds[static_cast<size_t>(k)] = -1;
            ++ended;
            if (r.kind == NodeReport::Kind::Won) ++won;
            if (r.kind == NodeReport::Kind::Broken && fault.empty()) fault = r.text;
        },
        [&](int tag, int fd) {
            if (fd != root) close(fd);
            (void)tag;
        });
    if (!whole || ended < runs) return std::nullopt;
    return static_cast<double>(won) / runs;
}

}  // namespace app::solve
