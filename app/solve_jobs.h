// Private to the search (app/solve_search.cpp, solve_random.cpp, solve_idle.cpp): running commands on the
// node processes of app/solve_node.h a few at a time, and the small helpers every part of the search uses
// to end a process or read the wall clock.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/solve_node.h"

namespace app::solve {

using WallClock = std::chrono::steady_clock;

inline double WallSince(WallClock::time_point t) {
    return std::chrono::duration<double>(WallClock::now() - t).count();
}

// Sends a command that carries nothing but its kind.
void Tell(int fd, NodeCommand::Kind kind);

// Tells the process on `fd` to end and closes the socket; nothing when `fd` is -1, which it becomes.
void Kill(int& fd);

// Runs one job on one process and waits for its report (the search's own set-up steps).
bool RunOne(int fd, const NodeCommand& command, NodeReport& report, int& passed);

// Each job sends one command to a process (or none, to one already running) and lasts until that process
// reports; Child reports on the way hand over the sockets of its copies. At most `jobs` run at once, so
// the search uses the cores it was given and no more; the order they finish in changes nothing, since
// every choice waits for all of them.
class Jobs {
public:
    using OnReport = std::function<void(int tag, const NodeReport& report, int passedFd)>;

    Jobs(int jobs, WallClock::time_point started, double maxWall)
        : jobs_(std::max(1, jobs)), started_(started), maxWall_(maxWall) {}

    // `endsWithChild`: the job is over at its first Child report (a clone, a random run's start).
    // `first`: ahead of everything queued (a process already running, waited for).
    void Queue(int fd, std::optional<NodeCommand> command, int tag, bool endsWithChild = false, bool first = false) {
        if (first)
            queue_.push_front({fd, command, tag, endsWithChild});
        else
            queue_.push_back({fd, command, tag, endsWithChild});
    }

    // One round: starts what the limit allows, waits a little for reports and hands them on. False once
    // the wall limit has passed (nothing more is started; what runs is still waited for).
    bool Step(const OnReport& onReport);

    // Jobs not started yet are dropped, their sockets handed back.
    void DropQueued(const std::function<void(int tag, int fd)>& dropped);

    bool idle() const { return queue_.empty() && running_.empty(); }

    // Runs everything queued, and whatever the reports queue on the way. False when the wall limit
    // stopped it (the jobs under way are waited for; those not started are dropped).
    bool Drain(const OnReport& onReport, const std::function<void(int tag, int fd)>& dropped);

private:
    struct Job {
        int fd;
        std::optional<NodeCommand> command;
        int tag;
        bool endsWithChild;
    };
    int jobs_;
    WallClock::time_point started_;
    double maxWall_;
    std::deque<Job> queue_;
    std::vector<Job> running_;
};

}  // namespace app::solve
