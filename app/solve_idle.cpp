// Contents:
//   1. What the beam knows of a choice
//   2. Trying the choices it does not show to be as good: a walk along the winner's path and its tries
//   3. The longest stretch between decision points that matter
//
// A decision point of the winner's path matters when a choice there other than the winner's does worse by
// a coin or more, however a good player goes on from it (docs/solve.md).

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

#include "app/solve_jobs.h"
#include "app/solve_tree.h"

namespace app::solve {

namespace {

// ---------------------------------------------------------------------------------------------------
// 1. What the beam knows of a choice

// The best reward the search reached after a node, or that every run after it lost, or that it does not
// know (runs the beam dropped, or cut short).
struct Worth {
    enum class Kind { Unknown, Lost, Won } kind = Kind::Unknown;
    int reward = 0;
};

class Worths {
public:
    explicit Worths(const std::vector<TreeNode>& tree) : tree_(tree), memo_(tree.size()), done_(tree.size(), false) {}

    Worth Of(int n) {
        if (done_[static_cast<size_t>(n)]) return memo_[static_cast<size_t>(n)];
        const TreeNode& node = tree_[static_cast<size_t>(n)];
        Worth w;
        if (node.alias >= 0) {
            w = Of(node.alias);
        } else if (node.children.empty()) {
            if (node.end == TreeNode::End::Won) w = {Worth::Kind::Won, node.report.reward};
            if (node.end == TreeNode::End::Lost) w.kind = Worth::Kind::Lost;
        } else {
            bool allLost = true;
            for (int c : node.children) {
                const Worth cw = Of(c);
                if (cw.kind == Worth::Kind::Won && (w.kind != Worth::Kind::Won || cw.reward > w.reward)) w = cw;
                allLost = allLost && cw.kind == Worth::Kind::Lost;
            }
            if (w.kind != Worth::Kind::Won && allLost) w.kind = Worth::Kind::Lost;
        }
        done_[static_cast<size_t>(n)] = true;
        memo_[static_cast<size_t>(n)] = w;
        return w;
    }

private:
    const std::vector<TreeNode>& tree_;
    std::vector<Worth> memo_;
    std::vector<bool> done_;
};

// ---------------------------------------------------------------------------------------------------
// 2. Trying the choices it does not show to be as good: a walk along the winner's path and its tries

Swipe Opposite(Swipe s) { return s == Swipe::Up ? Swipe::Down : s == Swipe::Down ? Swipe::Up : Swipe::None; }

// A choice off the winner's path that the beam did not show to reach the winner's reward.
struct Doubt {
    size_t point = 0;  // its decision point, by its place on the path
    Swipe choice = Swipe::None;
    Worth beam;  // what the beam's own runs after it reached
    std::deque<NodeCommand::Repair> repairs;  // the tries still to make, in order
    Swipe undo = Swipe::None;
    int parked = -1;  // the copy that made the choice, waiting to be tried
    bool settled = false;     // a try (or the beam) reached the winner's reward: no difference
    bool unknown = false;     // a try did not end as a run ends (an error, the wall limit)
    bool done = false;
    // A difference: every way on from it was tried and none reached the winner's reward.
    bool Differs() const { return done && !settled && !unknown; }
};

struct PathPoint {
    int node = -1;
    std::vector<size_t> doubts;
};

class Learner {
public:
    Learner(const std::vector<TreeNode>& tree, int winner, const IdleLimits& limits)
        : tree_(tree), winner_(tree[static_cast<size_t>(winner)]), limits_(limits),
          jobs_(limits.jobs, limits.started, limits.maxWall) {
        Plan(winner);
    }

    // The points' verdicts, found in rounds (section 3): each round walks the winner's path once and
    // tries the choices of the points it is given.
    IdleMeasure Measure(int root) {
        IdleMeasure m;
        std::vector<Verdict> verdicts(path_.size(), Verdict::Open);
        for (size_t i = 0; i < path_.size(); ++i)
            if (path_[i].doubts.empty() || i >= static_cast<size_t>(NodeCommand::kMostChecks))
                verdicts[i] = Verdict::Same;
        for (;;) {
            const Stretches s = StretchesOf(verdicts);
            if (s.open.empty()) {
                m.idleMax = s.longest;
                break;
            }
            m.idleMax = std::max(s.longest, s.longestOpen);
            if (spent_ >= limits_.budget) {
                m.note = fmt::format("the tries of the choices off the winner's path spent their {:.0f} game seconds; "
                                     "the points not tried count as making no difference",
                                     limits_.budget);
                break;
            }
            const std::vector<size_t> round = Pick(s);
            if (!Round(root, round, m)) break;
            for (size_t i : round)
                verdicts[i] = std::any_of(path_[i].doubts.begin(), path_[i].doubts.end(),
                                          [&](size_t d) { return doubts_[d].Differs(); })
                                  ? Verdict::Differs
                                  : Verdict::Same;
        }
        m.spent = spent_;
        return m;
    }

private:
    static constexpr int kWalkerTag = -1;
    // Copies waiting to be tried at once, at most: the walk waits for them beyond that.
    int MostParked() const { return 4 * std::max(1, limits_.jobs) + 8; }

    enum class Verdict { Open, Same, Differs };

    // The stretches between consecutive points known to differ (the start of play and the Completed state
    // are the ends): the longest of those with no point left open inside, and those still open that could
    // be longer.
    struct Stretch {
        double from, to;
        std::vector<size_t> open;  // the open points inside, in path order
    };
    struct Stretches {
        double longest = 0.0, longestOpen = 0.0;
        std::vector<Stretch> open;
    };

    Stretches StretchesOf(const std::vector<Verdict>& verdicts) const {
        std::vector<Stretch> all;
        Stretch current{winner_.report.start, 0.0, {}};
        for (size_t i = 0; i < path_.size(); ++i) {
            if (verdicts[i] == Verdict::Open) current.open.push_back(i);
            if (verdicts[i] != Verdict::Differs) continue;
            current.to = TimeOf(i);
            all.push_back(current);
            current = {TimeOf(i), 0.0, {}};
        }
        current.to = winner_.report.start + winner_.report.seconds;
        all.push_back(current);
        Stretches s;
        for (const Stretch& st : all)
            if (st.open.empty()) s.longest = std::max(s.longest, st.to - st.from);
        // A stretch no longer than the longest known cannot hold a longer one: its points need no try.
        for (Stretch& st : all)
            if (!st.open.empty() && st.to - st.from > s.longest) {
                s.longestOpen = std::max(s.longestOpen, st.to - st.from);
                s.open.push_back(std::move(st));
            }
        return s;
    }

    // The next round: in every open stretch, the open points nearest its middle (or, while few stretches
    // are open, nearest its thirds, quarters, ...), so that each round cuts every stretch still in question
    // and keeps the cores busy.
    std::vector<size_t> Pick(const Stretches& s) const {
        const size_t per = std::max<size_t>(1, (kRoundPoints + s.open.size() - 1) / s.open.size());
        std::vector<size_t> round;
        for (const Stretch& st : s.open)
            for (size_t j = 1; j <= per; ++j) {
                const double at = st.from + (st.to - st.from) * static_cast<double>(j) / static_cast<double>(per + 1);
                size_t best = st.open.front();
                for (size_t i : st.open)
                    if (std::abs(TimeOf(i) - at) < std::abs(TimeOf(best) - at)) best = i;
                if (std::find(round.begin(), round.end(), best) == round.end()) round.push_back(best);
            }
        std::sort(round.begin(), round.end());
        return round;
    }
    static constexpr size_t kRoundPoints = 6;

    double TimeOf(size_t point) const { return tree_[static_cast<size_t>(path_[point].node)].report.time; }

    // The path from the beam's first node to the winner, and at each of its points the choices to try.
    void Plan(int winner) {
        Worths worths(tree_);
        std::vector<int> nodes;
        for (int n = winner_.parent; n >= 0; n = tree_[static_cast<size_t>(n)].parent) nodes.push_back(n);
        std::reverse(nodes.begin(), nodes.end());
        for (size_t i = 0; i < nodes.size(); ++i) {
            const TreeNode& node = tree_[static_cast<size_t>(nodes[i])];
            const int onPath = i + 1 < nodes.size() ? nodes[i + 1] : winner;
            const Swipe taken = tree_[static_cast<size_t>(onPath)].action;
            path_.push_back({nodes[i], {}});
            for (int c : node.children) {
                if (c == onPath) continue;
                Doubt d;
                d.point = i;
                d.choice = tree_[static_cast<size_t>(c)].action;
                d.beam = worths.Of(c);
                if (d.beam.kind == Worth::Kind::Won && d.beam.reward >= winner_.report.reward) continue;
                // Undone at once; made in place of the winner's next swipe, when that goes the same way;
                // left as it is, the winner's swipes after it unchanged.
                d.undo = d.choice != Swipe::None ? Opposite(d.choice) : taken;
                d.repairs.push_back(NodeCommand::Repair::Back);
                if (d.choice != Swipe::None && taken == Swipe::None) {
                    auto next = std::find_if(winner_.swipes.begin(), winner_.swipes.end(),
                                             [&](const auto& sw) { return sw.first > node.report.frame; });
                    if (next != winner_.swipes.end() && next->second == d.choice)
                        d.repairs.push_back(NodeCommand::Repair::Early);
                }
                d.repairs.push_back(NodeCommand::Repair::Keep);
                path_.back().doubts.push_back(doubts_.size());
                doubts_.push_back(d);
            }
        }
    }

    // One round: the winner's input again from frame 0, stopping at each of `points`; there the choices
    // are forked off it and each is tried in turn until one reaches the winner's reward. False when the
    // round could not be made whole (the wall limit, a walk that is not the winner's run).
    bool Round(int root, const std::vector<size_t>& points, IdleMeasure& m) {
        NodeCommand walk;
        walk.kind = NodeCommand::Kind::Walk;
        if (winner_.swipes.size() > static_cast<size_t>(NodeCommand::kMostSwipes)) {
            m.note = "the winning input has too many swipes to be walked again";
            return false;
        }
        for (const auto& [frame, swipe] : winner_.swipes) {
            walk.swipeFrame[walk.swipes] = frame;
            walk.swipeDir[walk.swipes++] = swipe;
        }
        for (size_t i = 0; i < path_.size() && i < static_cast<size_t>(NodeCommand::kMostChecks); ++i) {
            const NodeReport& r = tree_[static_cast<size_t>(path_[i].node)].report;
            walk.checkFrame[walk.checks] = r.frame;
            walk.checkSignature[walk.checks] = r.signature;
            walk.checkStop[walk.checks++] = std::binary_search(points.begin(), points.end(), i) ? 1 : 0;
        }
        stops_ = points;
        next_ = 0;
        walkNote_.clear();
        NodeReport r;
        if (!RunOne(root, walk, r, walker_) || r.kind != NodeReport::Kind::Child || walker_ < 0) {
            m.note = "the winning input could not be walked again";
            return false;
        }
        jobs_.Queue(walker_, std::nullopt, kWalkerTag);
        const bool whole = jobs_.Drain([this](int tag, const NodeReport& rep, int fd) { OnReport(tag, rep, fd); },
                                       [this](int tag, int fd) { Dropped(tag, fd); });
        Kill(walker_);
        for (size_t p : points)
            for (size_t di : path_[p].doubts) {
                Doubt& d = doubts_[di];
                if (!d.done) d.unknown = d.done = true;
                Kill(d.parked);
            }
        if (!whole) {
            m.wallStopped = true;
            m.note = "--max-wall stopped the tries of the choices off the winner's path; the points not tried count "
                     "as making no difference";
        }
        if (!walkNote_.empty()) m.note = walkNote_;
        return whole && walkNote_.empty();
    }

    void OnReport(int tag, const NodeReport& r, int passed) {
        if (tag == kWalkerTag) return OnWalker(r, passed);
        Doubt& d = doubts_[static_cast<size_t>(tag / 2)];
        if (tag % 2 == 0) {
            // The choice's copy forked a try: the try plays at once, its report on its own socket.
            if (r.kind == NodeReport::Kind::Child && passed >= 0) {
                jobs_.Queue(passed, std::nullopt, tag + 1, false, true);
            } else {
                d.unknown = true;
                Finish(d);
            }
            return;
        }
        if (passed >= 0) close(passed);
        spent_ += r.simulated;
        // The try's process ends of itself once it has reported.
        if (r.kind == NodeReport::Kind::Rejoined ||
            (r.kind == NodeReport::Kind::Won && r.reward >= winner_.report.reward)) {
            d.settled = true;
        } else if (r.kind != NodeReport::Kind::Won && r.kind != NodeReport::Kind::Lost) {
            d.unknown = true;
        }
        if (d.settled || d.unknown || d.repairs.empty())
            Finish(d);
        else
            NextTry(d, static_cast<size_t>(tag / 2));
    }

    void OnWalker(const NodeReport& r, int passed) {
        if (r.kind == NodeReport::Kind::Child) {
            // The copies that made the choices of the point the walk stopped at, in fork order.
            if (forked_ >= forking_.size()) {
                if (passed >= 0) close(passed);
                return;
            }
            const size_t di = forking_[forked_++];
            doubts_[di].parked = passed;
            ++parked_;
            NextTry(doubts_[di], di);
            return;
        }
        spent_ += r.simulated;
        if (r.kind == NodeReport::Kind::Forked && next_ == stops_.size()) {
            close(walker_);
            walker_ = -1;
            return;
        }
        const PathPoint* p = next_ < stops_.size() ? &path_[stops_[next_]] : nullptr;
        const NodeReport* seen = p ? &tree_[static_cast<size_t>(p->node)].report : nullptr;
        if (r.kind != NodeReport::Kind::Decision || !seen || r.frame != seen->frame || r.signature != seen->signature) {
            // Not the winner's run: what the walk would try is not what the search saw.
            walkNote_ = "the winning input, walked again, did not come to the search's decision points; the points "
                        "not tried count as making no difference";
            return Kill(walker_);
        }
        ++next_;
        forking_ = p->doubts;
        forked_ = 0;
        walkRun_ = NodeCommand();
        walkRun_.kind = NodeCommand::Kind::Run;
        for (size_t di : p->doubts) walkRun_.fork[walkRun_.forks++] = doubts_[di].choice;
        // Past its last stop the walk has nothing more to do.
        walkRun_.endAfterForks = next_ == stops_.size() ? 1 : 0;
        if (parked_ >= MostParked())
            waiting_ = true;
        else
            jobs_.Queue(walker_, walkRun_, kWalkerTag, false, true);
    }

    void NextTry(Doubt& d, size_t di) {
        const NodeReport& at = tree_[static_cast<size_t>(path_[d.point].node)].report;
        NodeCommand t;
        t.kind = NodeCommand::Kind::Try;
        t.repair = d.repairs.front();
        d.repairs.pop_front();
        t.tryFrame = at.frame;
        t.undo = d.undo;
        t.undoTick = at.tick + 1;
        jobs_.Queue(d.parked, t, static_cast<int>(2 * di), true, true);
    }

    void Finish(Doubt& d) {
        d.done = true;
        if (d.parked >= 0) --parked_;
        Kill(d.parked);
        if (waiting_ && parked_ < MostParked() && walker_ >= 0) {
            waiting_ = false;
            jobs_.Queue(walker_, walkRun_, kWalkerTag, false, true);
        }
    }

    void Dropped(int tag, int fd) {
        if (tag == kWalkerTag) return Kill(walker_);
        if (tag % 2 == 0) {
            Doubt& d = doubts_[static_cast<size_t>(tag / 2)];
            d.unknown = true;
            Finish(d);
        } else if (fd >= 0) {
            close(fd);
        }
    }

    const std::vector<TreeNode>& tree_;
    const TreeNode& winner_;
    const IdleLimits& limits_;
    Jobs jobs_;
    std::vector<PathPoint> path_;
    std::vector<Doubt> doubts_;
    std::vector<size_t> stops_;    // the points this round's walk stops at, by their place on the path
    size_t next_ = 0;              // the next of them
    std::vector<size_t> forking_;  // the doubts whose copies the walk is forking
    size_t forked_ = 0;
    NodeCommand walkRun_;  // the walk's next command, while it waits for tries to finish
    bool waiting_ = false;
    int walker_ = -1;
    int parked_ = 0;
    double spent_ = 0.0;
    std::string walkNote_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// 3. The longest stretch between decision points that matter

IdleMeasure MeasureIdle(int root, const std::vector<TreeNode>& tree, int winner, const IdleLimits& limits) {
    Learner learner(tree, winner, limits);
    return learner.Measure(root);
}

}  // namespace app::solve
