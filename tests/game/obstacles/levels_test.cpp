// The shipped levels' obstacles, played by the real binary: with only a tap each level meets its first
// gate and wall and logs nothing; along its winning script, which dodges what a good player dodges, each
// level's obstacles leave a way to the finish line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

using nlohmann::json;
using testsupport::EventsOf;

class ShippedObstaclesTest : public ::testing::Test {
protected:
    std::vector<json> Play(int level, const std::string& script, double seconds) {
        run.Clear();
        run.WriteSettings({{"Level", level}, {"Tutorial", 1}});
        run.WriteInput(script);
        const testsupport::Exit exit = run.Play(seconds);
        EXPECT_TRUE(exit.Ok()) << exit.Output();
        return run.Trace();
    }
    testsupport::RunFolder run{"obstacles"};
};

TEST_F(ShippedObstaclesTest, WithOnlyATapEachLevelMeetsItsFirstGateAndWallsTheCrowdCanPay) {
    // The second level's first wall stands past its blocker, which stops a runner that only taps.
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const std::vector<json> trace = Play(level, "0.5 tap\n", 36);
        for (const json& e : EventsOf(trace, "log")) ADD_FAILURE() << e.dump();
        for (const json& e : EventsOf(trace, "state")) EXPECT_NE(e["state"], "Failed");
        const std::vector<json> gates = EventsOf(trace, "gate");
        ASSERT_FALSE(gates.empty());
        EXPECT_NE(gates[0]["after"], gates[0]["before"]);
        const std::vector<json> walls = EventsOf(trace, "wall");
        if (level == 2) {
            EXPECT_TRUE(walls.empty());
            continue;
        }
        ASSERT_GE(walls.size(), 2u);
        EXPECT_EQ(walls[0]["phase"], "start");
        EXPECT_GT(walls[0]["crowd"], walls[0]["count"]);
        EXPECT_EQ(walls[1]["phase"], "end");
        EXPECT_EQ(walls[1]["broke"], true);
        EXPECT_NEAR(walls[1].value("t", 0.0) - walls[0].value("t", 0.0), 1.0, 0.02);
    }
}

TEST_F(ShippedObstaclesTest, AlongARouteEachLevelsObstaclesLeaveAWayToTheFinish) {
    struct Route {
        int level;
        const char* script;         // the level's winning script, under content/demo
        std::set<std::string> met;  // trace events the route must see on the way
    };
    const Route routes[] = {
        // Under the ground past the blocker; pays the walls and the boulder.
        {1, "win-level-1.input", {"gate", "wall", "boulder"}},
        // Onto the second upper platform for its good gate, under the ground from the turret's second
        // shot, and again past the yellow strip and the saw.
        {2, "win-level-2.input", {"gate", "wall", "bullet", "boulder"}},
        // Under the ground past the blocker, onto the high platform for its gate, then the ball.
        {3, "win-level-3.input", {"gate", "wall", "boulder", "ball"}},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.level);
        const std::string script = testsupport::ReadFile(testsupport::DemoScript(r.script));
        ASSERT_FALSE(script.empty()) << r.script;
        const std::vector<json> trace = Play(r.level, script, 90);
        std::set<std::string> seen;
        bool finished = false;
        for (const json& e : trace) {
            seen.insert(e.value("ev", ""));
            if (e.value("ev", "") == "contact" && e.value("tag", "") == "FinishLine") finished = true;
            EXPECT_NE(e.value("state", ""), "Failed") << e.dump();
        }
        for (const std::string& ev : r.met) EXPECT_TRUE(seen.count(ev)) << ev;
        EXPECT_TRUE(finished);
    }
}

}  // namespace
