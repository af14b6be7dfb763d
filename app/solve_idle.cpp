// What the choices were worth: the longest stretch with nothing to decide (app/solve_tree.h).

#include <algorithm>

#include "app/solve_tree.h"

namespace app::solve {

namespace {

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

}  // namespace

// Along the winner's path: the decision points at which the choices differ (the best rewards after two
// of them differ by a coin or more, or one of them loses while another wins); the longest game time
// between two of them, counting the start of play and the Completed state as the ends.
double IdleMax(const std::vector<TreeNode>& tree, int winner) {
    Worths worths(tree);
    std::vector<double> moments;
    const NodeReport& end = tree[static_cast<size_t>(winner)].report;
    for (int n = tree[static_cast<size_t>(winner)].parent; n >= 0; n = tree[static_cast<size_t>(n)].parent) {
        const TreeNode& node = tree[static_cast<size_t>(n)];
        bool won = false, lost = false;
        int low = 0, high = 0;
        for (int c : node.children) {
            const Worth w = worths.Of(c);
            if (w.kind == Worth::Kind::Lost) lost = true;
            if (w.kind != Worth::Kind::Won) continue;
            low = won ? std::min(low, w.reward) : w.reward;
            high = won ? std::max(high, w.reward) : w.reward;
            won = true;
        }
        if (won && (lost || high - low >= 1)) moments.push_back(node.report.time);
    }
    moments.push_back(end.start);
    moments.push_back(end.start + end.seconds);
    std::sort(moments.begin(), moments.end());
    double longest = 0.0;
    for (size_t i = 1; i < moments.size(); ++i) longest = std::max(longest, moments[i] - moments[i - 1]);
    return longest;
}

}  // namespace app::solve
