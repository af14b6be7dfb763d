// The shipped levels' obstacles, played by the real binary: with only a tap the first gate and wall of
// a level that brings them are ones the crowd can pay; along its winning script, which dodges what a
// good player dodges, each level's obstacles leave a way to the finish line.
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

TEST_F(ShippedObstaclesTest, WithOnlyATapTheFirstGateAndWallOfALevelAreOnesTheCrowdCanPay) {
    // Levels 3 and 4 bring walls and gates; 8 and 9 put them together with the rest.
    for (int level : {3, 4, 8, 9}) {
        SCOPED_TRACE(level);
        const std::vector<json> trace = Play(level, "0.5 tap\n", 36);
        for (const json& e : EventsOf(trace, "log")) ADD_FAILURE() << e.dump();
        const std::vector<json> gates = EventsOf(trace, "gate");
        if (level == 4 || level == 9) {
            ASSERT_FALSE(gates.empty());
            EXPECT_GT(gates[0]["after"], gates[0]["before"]);
        }
        if (level == 4 || level == 9) continue;
        const std::vector<json> walls = EventsOf(trace, "wall");
        ASSERT_GE(walls.size(), 2u);
        EXPECT_EQ(walls[0]["phase"], "start");
        EXPECT_GT(walls[0]["crowd"], walls[0]["count"]);
        EXPECT_EQ(walls[1]["phase"], "end");
        EXPECT_EQ(walls[1]["broke"], true);
        EXPECT_NEAR(walls[1].value("t", 0.0) - walls[0].value("t", 0.0), 1.0, 0.02);
    }
}

TEST_F(ShippedObstaclesTest, AlongARouteEachLevelsObstaclesLeaveAWayToTheFinish) {
    // What each level's winning script meets on its way (content/demo/win-level-N.input).
    const std::vector<std::set<std::string>> met = {
        {"knockback"} /* none: it dodges every blocker */,
        {"contact"},
        {"wall"} /* none: it flips away from every wall at the last moment */,
        {"gate"},
        {"boulder"} /* none: under the ground while the first rolls over, then under each at the last moment */,
        {"bullet"},
        {"color"},
        {"gate", "color"},
        {"gate", "contact"},
        {"gate", "contact"},
        {"gate", "knockback"},
        {"gate", "color"},
        {"gate", "color"},
        {"gate", "color"},
        {"gate", "color"},
    };
    for (int level = 1; level <= 15; ++level) {
        SCOPED_TRACE(level);
        const std::string script =
            testsupport::ReadFile(testsupport::DemoScript("win-level-" + std::to_string(level) + ".input"));
        ASSERT_FALSE(script.empty());
        const std::vector<json> trace = Play(level, script, 60);
        std::set<std::string> seen;
        bool finished = false;
        for (const json& e : trace) {
            seen.insert(e.value("ev", ""));
            if (e.value("ev", "") == "finish") finished = true;
            EXPECT_NE(e.value("state", ""), "Failed") << e.dump();
        }
        for (const std::string& ev : met[static_cast<size_t>(level - 1)]) {
            if (level == 1 || level == 3 || level == 5) EXPECT_FALSE(seen.count(ev)) << ev;
            else EXPECT_TRUE(seen.count(ev)) << ev;
        }
        EXPECT_TRUE(finished);
    }
}

}  // namespace
