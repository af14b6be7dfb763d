// Running commands on node processes, a few at a time (app/solve_jobs.h).

#include "app/solve_jobs.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace app::solve {

// Runs commands on node processes over their sockets and hands each report to a callback with the
// job's tag. Step starts queued jobs while fewer than jobs_ are running, then polls the running
// ones; Drain repeats it until nothing is left.
void Tell(int fd, NodeCommand::Kind kind) {
    NodeCommand c;
    c.kind = kind;
    Send(fd, c);
}

// Sets the caller's fd to -1, so a second Kill on the same variable does nothing.
void Kill(int& fd) {
    if (fd < 0) return;
    Tell(fd, NodeCommand::Kind::Die);
    close(fd);
    fd = -1;
}

bool RunOne(int fd, const NodeCommand& command, NodeReport& report, int& passed) {
    if (!Send(fd, command)) return false;
    return Receive(fd, report, passed);
}

bool Jobs::Step(const OnReport& onReport) {
    const bool inTime = WallSince(started_) <= maxWall_;
    // Past the wall limit nothing new starts, but running jobs are still polled for their reports.
    while (inTime && !queue_.empty() && static_cast<int>(running_.size()) < jobs_) {
        Job job = queue_.front();
        queue_.pop_front();
        if (job.command && !Send(job.fd, *job.command)) {
            NodeReport r;
            r.kind = NodeReport::Kind::Error;
            std::snprintf(r.text, sizeof r.text, "a run's process went away");
            onReport(job.tag, r, -1);
            continue;
        }
        running_.push_back(job);
    }
    if (running_.empty()) return inTime;
    std::vector<pollfd> polls;
    for (const Job& job : running_) polls.push_back({job.fd, POLLIN, 0});
    if (poll(polls.data(), polls.size(), 200) <= 0) return inTime;
    // Newest first, so that erasing keeps the indexes of those still to look at.
    for (size_t i = polls.size(); i-- > 0;) {
        // A hang-up also sets revents, so a process that died reaches Receive and becomes an Error
        // report.
        if (!polls[i].revents) continue;
        Job job = running_[i];
        NodeReport r;
        int passed = -1;
        bool over = true;
        if (!Receive(job.fd, r, passed)) {
            r = NodeReport();
            r.kind = NodeReport::Kind::Error;
            std::snprintf(r.text, sizeof r.text, "a run's process ended without a word");
        } else if (r.kind == NodeReport::Kind::Child) {
            // A walk sends one Child per forked copy and stays running until its closing report; a
            // parked copy's job ends with its Child.
            over = job.endsWithChild;
        }
        // Erased before the callback, which may queue the same fd again for its next try.
        if (over) running_.erase(running_.begin() + static_cast<long>(i));
        onReport(job.tag, r, passed);
    }
    return inTime;
}

void Jobs::DropQueued(const std::function<void(int tag, int fd)>& dropped) {
    for (Job& job : queue_) dropped(job.tag, job.fd);
    queue_.clear();
}

bool Jobs::Drain(const OnReport& onReport, const std::function<void(int tag, int fd)>& dropped) {
    bool whole = true;
    while (!idle()) {
        // Dropping repeats on each late Step, since reports still coming in can queue more jobs.
        if (!Step(onReport)) {
            whole = false;
            DropQueued(dropped);
        }
    }
    return whole;
}

}  // namespace app::solve
