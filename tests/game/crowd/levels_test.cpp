// The shipped levels played by the real binary: with only a start tap each meets its new thing and
// plays on; the first keeps a new player's crowd whole until its saw whatever the early swipes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

using nlohmann::json;
using testsupport::EventsOf;

class LevelsTest : public ::testing::Test {
protected:
    // Plays stored level `level` with the script; returns the trace.
    std::vector<json> Play(int level, const std::string& script, double seconds) {
        run.Clear();
        run.WriteSettings({{"Level", level}, {"Tutorial", 1}});
        run.WriteInput(script);
        // A fixed seed: a turret's shots and a fall's scatter are random, and the test must not be.
        const testsupport::Exit exit = run.Play(seconds, {"--seed", "1"});
        EXPECT_TRUE(exit.Ok()) << exit.Output();
        return run.Trace();
    }
    testsupport::RunFolder run{"levels"};
};

// The first meeting with each level's new thing, with only a tap: the runner pays it or passes it and
// the run goes on (levels 1-7 each bring one), and no level logs anything.
TEST_F(LevelsTest, EachLevelsNewThingIsMetSafelyWithOnlyATap) {
    struct New {
        int level;
        const char* ev;  // the trace event of the first meeting
        json match;      // what that first event says
    };
    const New news[] = {
        {1, "knockback", json::object()},               // a blocker: thrown back, nothing lost
        {2, "crowd", {{"why", "remove"}}},              // the one blue ally costs a member
        {3, "wall", {{"phase", "end"}, {"broke", true}}},
        {4, "gate", {{"kind", "Add"}}},
        {5, "boulder", {{"phase", "end"}, {"broke", true}}},
        {6, "bullet", json::object()},
        {7, "color", {{"name", "Red"}}},
    };
    for (int level = 1; level <= 15; ++level) {
        SCOPED_TRACE(level);
        const std::vector<json> trace = Play(level, "0.5 tap\n", 40);
        for (const json& e : EventsOf(trace, "log")) ADD_FAILURE() << e.dump();
        EXPECT_FALSE(EventsOf(trace, "crowd").empty());
        if (level > 7) continue;
        const New& n = news[level - 1];
        const json* first = testsupport::FindEvent(trace, n.ev, n.match);
        ASSERT_NE(first, nullptr) << n.ev << " " << n.match.dump();
        // Still playing two seconds on.
        const double at = first->value("t", 0.0);
        for (const json& e : EventsOf(trace, "fail")) EXPECT_GT(e.value("t", 0.0), at + 2.0) << e.dump();
    }
}

// Level 1 is the tutorial's: whatever a new player swipes early on, nothing costs a member in its first
// 12 s (the saw stands at 104, and a blocker fails the level only at its sixth knock-back).
TEST_F(LevelsTest, TheFirstLevelCostsNothingBeforeItsSawWhateverTheEarlySwipes) {
    for (const char* swipes : {"up up up", "down down down", "up down up", "down up down", "up up down"}) {
        SCOPED_TRACE(swipes);
        std::string script = "0.5 tap\n";
        std::istringstream words(swipes);
        std::string dir;
        for (int at = 2; words >> dir; at += 2) script += std::to_string(at) + " swipe " + dir + "\n";
        const std::vector<json> trace = Play(1, script, 12);
        int last = 1;
        for (const json& e : trace) {
            const std::string ev = e.value("ev", "");
            EXPECT_TRUE(ev != "fail" && ev != "wall" && ev != "boulder" && ev != "flash") << e.dump();
            if (ev == "crowd") {
                EXPECT_GE(e.value("size", 0), last) << e.dump();
                last = e.value("size", 0);
            }
        }
    }
}

}  // namespace
