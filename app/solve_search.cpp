// Contents:
//   1. One beam, from the first decision point
//   2. Widening the beam within the budget; the winner's replay
//
// Elsewhere: the job runner (app/solve_jobs.cpp), the search tree and its order (app/solve_tree.h), the
// longest stretch with nothing to decide (app/solve_idle.cpp), the random players (app/solve_random.cpp).

#include "app/solve_search.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <set>
#include <map>
#include <unordered_map>

#include "app/solve_jobs.h"
#include "app/solve_tree.h"

namespace app::solve {

namespace {

// ---------------------------------------------------------------------------------------------------
// 1. One beam, from the first decision point

class Beam {
public:
    Beam(int width, const SearchLimits& limits, double& spent, WallClock::time_point started, LevelOutcome& outcome)
        : width_(width), limits_(limits), spent_(spent), outcome_(outcome), jobs_(limits.jobs, started, limits.maxWall) {}

    // Plays from a copy of `first` (a process at its first decision point, which stays as it is). Returns
    // whether the beam ran to its end (false: the budget or the wall limit cut it short).
    //
    // The runs of one tick are compared once every run that could still stop at that tick has reported:
    // a run told to go on without a swipe may stop at the next tick, one that swipes not before
    // kSwipeTicks (its node makes no decision sooner), so the copies that swipe, which cost the most,
    // go on while the next ticks are chosen. What the runs cost is counted at the tick their run had to be
    // over by, and a win found by a run counts from then on too, so the budget cuts every beam at the same
    // point whatever the number of processes.
    bool Run(int first, const NodeReport& firstReport) {
        tree_.push_back(TreeNode());
        tree_[0].report = firstReport;
        tree_[0].unborn.push_back(0);
        NodeCommand clone;
        clone.kind = NodeCommand::Kind::Clone;
        Queue(first, clone, kCloneTag, firstReport.tick, true);
        bool whole = true;
        for (;;) {
            const int32_t blocking = earliest_.empty() ? std::numeric_limits<int32_t>::max() : *earliest_.begin();
            if (!waiting_.empty() && waiting_.begin()->first < blocking) {
                const int32_t tick = waiting_.begin()->first;
                Commit(tick);
                if (spent_ >= limits_.budget) {
                    whole = false;
                    break;
                }
                std::vector<int> frontier = std::move(waiting_.begin()->second);
                waiting_.erase(waiting_.begin());
                Choose(frontier);
                continue;
            }
            if (earliest_.empty()) {
                Commit(std::numeric_limits<int32_t>::max());
                break;
            }
            if (!Step()) {
                whole = false;
                break;
            }
        }
        if (!whole) {
            // What is under way is waited for and then ended, and nothing it found counts.
            jobs_.DropQueued([this](int tag, int fd) {
                if (tag >= 0) tree_[static_cast<size_t>(tag)].fd = fd;
            });
            while (!jobs_.idle()) Step();
            for (Finished& f : finished_) {
                TreeNode& n = tree_[static_cast<size_t>(f.node)];
                n.end = TreeNode::End::Pruned;
                Kill(n.fd);
            }
            finished_.clear();
        }
        for (auto& [tick, nodes] : waiting_)
            for (int n : nodes) {
                tree_[static_cast<size_t>(n)].end = TreeNode::End::Pruned;
                Kill(tree_[static_cast<size_t>(n)].fd);
            }
        waiting_.clear();
        for (TreeNode& n : tree_)
            if (n.fd >= 0 && static_cast<int>(&n - tree_.data()) != best_) Kill(n.fd);
        return whole;
    }

    int best() const { return best_; }
    std::vector<TreeNode>& tree() { return tree_; }
    long runs() const { return static_cast<long>(tree_.size()); }

private:
    static constexpr int kCloneTag = -2;

    struct Finished {
        int node;
        int32_t earliest;
    };

    void Queue(int fd, const NodeCommand& command, int tag, int32_t earliest, bool endsWithChild = false) {
        jobs_.Queue(fd, command, tag, endsWithChild);
        earliestOf_[tag] = earliest;
        earliest_.insert(earliest);
    }

    bool Step() {
        return jobs_.Step([this](int tag, const NodeReport& r, int fd) { OnReport(tag, r, fd); });
    }

    // A job is over: its earliest tick no longer holds the beam back.
    int32_t Over(int tag) {
        auto it = earliestOf_.find(tag);
        const int32_t e = it->second;
        earliest_.erase(earliest_.find(e));
        earliestOf_.erase(it);
        return e;
    }

    void OnReport(int tag, const NodeReport& r, int passedFd) {
        const size_t at = tag == kCloneTag ? 0 : static_cast<size_t>(tag);
        if (r.kind == NodeReport::Kind::Child) {
            // The copies' sockets come in fork order.
            TreeNode& parent = tree_[at];
            if (parent.unborn.empty()) {
                close(passedFd);
                return;
            }
            const int child = parent.unborn.front();
            parent.unborn.erase(parent.unborn.begin());
            TreeNode& c = tree_[static_cast<size_t>(child)];
            c.fd = passedFd;
            if (tag == kCloneTag) {
                // The beam's first node is the copy of the process at the first decision point.
                c.report = tree_[0].report;
                waiting_[c.report.tick].push_back(child);
                Over(tag);
                return;
            }
            NodeCommand run;
            run.kind = NodeCommand::Kind::Run;
            Queue(c.fd, run, child, tree_[static_cast<size_t>(tree_[static_cast<size_t>(child)].parent)].report.tick +
                                        kSwipeTicks);
            return;
        }
        const int32_t earliest = Over(tag);
        TreeNode& n = tree_[at];
        n.report = r;
        switch (r.kind) {
            case NodeReport::Kind::Decision:
                // Never before its earliest tick: the beam has not chosen there yet.
                waiting_[r.tick].push_back(static_cast<int>(at));
                break;
            case NodeReport::Kind::Won: n.end = TreeNode::End::Won; break;
            case NodeReport::Kind::Broken:
                if (outcome_.fault.empty()) outcome_.fault = r.text;
                [[fallthrough]];
            case NodeReport::Kind::Lost:
                n.end = TreeNode::End::Lost;
                if (n.fd >= 0) close(n.fd);
                n.fd = -1;
                break;
            default:
                if (outcome_.error.empty()) outcome_.error = r.text;
                n.end = TreeNode::End::Lost;
                if (n.fd >= 0) close(n.fd);
                n.fd = -1;
                break;
        }
        finished_.push_back({static_cast<int>(at), earliest});
    }

    // The runs that had to be over by `tick`: their game seconds count, and their wins.
    void Commit(int32_t tick) {
        std::vector<Finished> later;
        for (const Finished& f : finished_) {
            if (f.earliest > tick) {
                later.push_back(f);
                continue;
            }
            TreeNode& n = tree_[static_cast<size_t>(f.node)];
            spent_ += n.report.simulated;
            if (n.end != TreeNode::End::Won) continue;
            if (best_ < 0 || BetterWin(n, tree_[static_cast<size_t>(best_)])) {
                if (best_ >= 0) Kill(tree_[static_cast<size_t>(best_)].fd);
                best_ = f.node;
            } else {
                Kill(n.fd);
            }
        }
        finished_ = std::move(later);
    }

    // The beam at one tick: runs in the same state are one (the first in input order stands for the
    // rest), then the kept ones are taken round the faces they run on, the most promising of each face
    // first, so that a route that pays only later is not crowded out by the one that pays now.
    void Choose(std::vector<int> frontier) {
        std::sort(frontier.begin(), frontier.end(), [this](int a, int b) {
            return InputBefore(tree_[static_cast<size_t>(a)], tree_[static_cast<size_t>(b)]);
        });
        std::unordered_map<uint64_t, int> same;
        std::vector<int> distinct;
        for (int n : frontier) {
            TreeNode& node = tree_[static_cast<size_t>(n)];
            auto [it, fresh] = same.try_emplace(node.report.signature, n);
            if (fresh) {
                distinct.push_back(n);
                continue;
            }
            node.end = TreeNode::End::Alias;
            node.alias = it->second;
            Kill(node.fd);
        }
        auto promising = [this](int a, int b) {
            return Promising(tree_[static_cast<size_t>(a)], tree_[static_cast<size_t>(b)]);
        };
        std::sort(distinct.begin(), distinct.end(), promising);
        std::vector<std::vector<int>> faces;
        std::unordered_map<uint64_t, size_t> faceIndex;
        for (int n : distinct) {
            auto [it, fresh] = faceIndex.try_emplace(tree_[static_cast<size_t>(n)].report.face, faces.size());
            if (fresh) faces.emplace_back();
            faces[it->second].push_back(n);
        }
        std::vector<int> kept;
        for (size_t round = 0; static_cast<int>(kept.size()) < width_; ++round) {
            bool any = false;
            for (const auto& face : faces) {
                if (round >= face.size() || static_cast<int>(kept.size()) >= width_) continue;
                kept.push_back(face[round]);
                any = true;
            }
            if (!any) break;
        }
        std::vector<bool> keep(tree_.size(), false);
        for (int n : kept) keep[static_cast<size_t>(n)] = true;
        for (int n : distinct) {
            if (keep[static_cast<size_t>(n)]) continue;
            tree_[static_cast<size_t>(n)].end = TreeNode::End::Pruned;
            Kill(tree_[static_cast<size_t>(n)].fd);
        }
        std::sort(kept.begin(), kept.end());
        for (int n : kept) Expand(n);
    }

    // Runs on from node `n`: a copy for each swipe that would switch, and the process itself without one.
    void Expand(int n) {
        const NodeReport r = tree_[static_cast<size_t>(n)].report;
        NodeCommand run;
        run.kind = NodeCommand::Kind::Run;
        std::vector<Swipe> swipes;
        if (r.canUp) swipes.push_back(Swipe::Up);
        if (r.canDown) swipes.push_back(Swipe::Down);
        const int none = Add(n, Swipe::None, r.frame);
        for (Swipe s : swipes) {
            run.fork[run.forks++] = s;
            const int child = Add(n, s, r.frame);
            // The copies' sockets arrive on the job of the process, which carries on as `none`.
            tree_[static_cast<size_t>(none)].unborn.push_back(child);
        }
        TreeNode& node = tree_[static_cast<size_t>(n)];
        tree_[static_cast<size_t>(none)].fd = node.fd;
        node.fd = -1;
        Queue(tree_[static_cast<size_t>(none)].fd, run, none, r.tick + 1);
    }

    int Add(int parent, Swipe action, int32_t frame) {
        TreeNode child;
        child.parent = parent;
        child.action = action;
        child.swipes = tree_[static_cast<size_t>(parent)].swipes;
        if (action != Swipe::None) child.swipes.emplace_back(frame, action);
        tree_.push_back(std::move(child));
        tree_[static_cast<size_t>(parent)].children.push_back(static_cast<int>(tree_.size() - 1));
        return static_cast<int>(tree_.size() - 1);
    }

    int width_;
    const SearchLimits& limits_;
    double& spent_;
    LevelOutcome& outcome_;
    Jobs jobs_;
    std::vector<TreeNode> tree_;
    std::map<int32_t, std::vector<int>> waiting_;  // by tick: the runs stopped at a decision point
    std::multiset<int32_t> earliest_;              // of every job not over yet
    std::unordered_map<int, int32_t> earliestOf_;  // by job tag
    std::vector<Finished> finished_;               // runs over whose cost and win are not counted yet
    int best_ = -1;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// 2. Widening the beam within the budget; the winner's replay

LevelOutcome Search(int root, const SearchLimits& limits) {
    LevelOutcome outcome;
    const WallClock::time_point started = WallClock::now();
    // The process at the first decision point, which every beam starts from a copy of.
    NodeCommand clone;
    clone.kind = NodeCommand::Kind::Clone;
    NodeReport r;
    int first = -1;
    if (!RunOne(root, clone, r, first) || r.kind != NodeReport::Kind::Child || first < 0) {
        outcome.error = "the level's first process did not answer";
        return outcome;
    }
    NodeCommand run;
    run.kind = NodeCommand::Kind::Run;
    int none = -1;
    if (!RunOne(first, run, r, none)) {
        outcome.error = "the level's first run did not answer";
        close(first);
        return outcome;
    }
    outcome.spent = r.simulated;
    outcome.runs = 1;
    if (r.kind == NodeReport::Kind::Error) {
        outcome.error = r.text;
        close(first);
        return outcome;
    }
    if (r.kind == NodeReport::Kind::Broken) outcome.fault = r.text;
    if (r.kind != NodeReport::Kind::Decision) {
        // Nothing to decide at all: the run without a swipe is the only one there is.
        if (r.kind == NodeReport::Kind::Won) {
            outcome.won = true;
            outcome.reward = r.reward;
            outcome.score = r.finalScore;
            outcome.multiplier = r.multiplier;
            outcome.seconds = r.seconds;
            outcome.swipes = r.swipes;
            outcome.idleMax = r.seconds;
            outcome.winner = first;
        } else {
            close(first);
        }
        return outcome;
    }
    const NodeReport firstReport = r;
    double spent = outcome.spent;
    TreeNode bestNode;
    std::vector<TreeNode> bestTree;  // the beam that found the best win, for what its choices were worth
    int bestIndex = -1;
    for (int width = limits.only > 0 ? limits.only : 2; width <= limits.widest; width *= 2) {
        if (spent >= limits.budget) break;
        Beam beam(width, limits, spent, started, outcome);
        const bool whole = beam.Run(first, firstReport);
        outcome.runs += beam.runs();
        outcome.width = width;
        if (beam.best() >= 0) {
            TreeNode& found = beam.tree()[static_cast<size_t>(beam.best())];
            if (outcome.winner < 0 || BetterWin(found, bestNode)) {
                if (outcome.winner >= 0) Kill(outcome.winner);
                outcome.won = true;
                outcome.reward = found.report.reward;
                outcome.score = found.report.finalScore;
                outcome.multiplier = found.report.multiplier;
                outcome.seconds = found.report.seconds;
                outcome.swipes = found.report.swipes;
                outcome.winner = found.fd;
                outcome.input = found.swipes;
                found.fd = -1;
                bestNode = found;
                bestTree = beam.tree();
                bestIndex = beam.best();
            } else {
                Kill(found.fd);
            }
        }
        if (WallSince(started) > limits.maxWall) {
            outcome.wallStopped = true;
            break;
        }
        if (!whole || limits.only > 0) break;
    }
    outcome.spent = spent;
    Kill(first);
    if (bestIndex >= 0) {
        // Beside the budget: at most a few runs for each choice off the winner's path, most of them short.
        const IdleMeasure idle = MeasureIdle(root, bestTree, bestIndex, {limits.jobs, limits.budget, started, limits.maxWall});
        outcome.idleMax = idle.idleMax;
        outcome.spent += idle.spent;
        outcome.wallStopped = outcome.wallStopped || idle.wallStopped;
        outcome.idleNote = idle.note;
    }
    return outcome;
}

void Verify(int root, LevelOutcome& outcome) {
    if (outcome.winner < 0) return;
    NodeCommand play;
    play.kind = NodeCommand::Kind::Play;
    if (outcome.input.size() > static_cast<size_t>(NodeCommand::kMostSwipes)) {
        outcome.verified = "the winning input has too many swipes to be played again";
        return;
    }
    for (const auto& [frame, swipe] : outcome.input) {
        play.swipeFrame[play.swipes] = frame;
        play.swipeDir[play.swipes++] = swipe;
    }
    NodeReport r;
    int copy = -1;
    if (!RunOne(root, play, r, copy) || r.kind != NodeReport::Kind::Child || copy < 0) {
        outcome.verified = "the winning input could not be played again";
        return;
    }
    int unused = -1;
    if (!Receive(copy, r, unused)) {
        close(copy);
        outcome.verified = "the winning input's checked run ended without a word";
        return;
    }
    outcome.spent += r.simulated;
    if (r.kind == NodeReport::Kind::Won && r.reward == outcome.reward) {
        // The checked run writes the replay: it is the same run, watched.
        Kill(outcome.winner);
        outcome.winner = copy;
        return;
    }
    outcome.verified = r.kind == NodeReport::Kind::Broken
                           ? std::string("played again with the invariants checked: ") + r.text
                           : fmt::format("played again it ended {} (reward {}), not as the search saw it",
                                         r.kind == NodeReport::Kind::Won ? "won" : "lost", r.reward);
    Kill(copy);
}

bool WriteWinner(LevelOutcome& outcome, const std::string& replayPath, const std::string& tracePath,
                 std::string& error) {
    if (outcome.winner < 0) {
        error = "no winning run to write";
        return false;
    }
    NodeCommand write;
    write.kind = NodeCommand::Kind::Write;
    if (replayPath.size() >= sizeof write.replayPath || tracePath.size() >= sizeof write.tracePath) {
        error = "the output path is too long";
        DropWinner(outcome);
        return false;
    }
    std::snprintf(write.replayPath, sizeof write.replayPath, "%s", replayPath.c_str());
    std::snprintf(write.tracePath, sizeof write.tracePath, "%s", tracePath.c_str());
    NodeReport r;
    int passed = -1;
    const bool answered = RunOne(outcome.winner, write, r, passed);
    DropWinner(outcome);
    if (!answered) {
        error = "the winning run's process went away";
        return false;
    }
    if (r.kind != NodeReport::Kind::Written) {
        error = r.text;
        return false;
    }
    return true;
}

void DropWinner(LevelOutcome& outcome) { Kill(outcome.winner); }

}  // namespace app::solve
