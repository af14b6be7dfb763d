// The shipped levels played by the real binary: with only a start tap each one shows the crowd
// growing and shrinking, its contacts and its colours; the second keeps the first 80 units safe
// whatever the vertical swipes early in the run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

using nlohmann::json;

class LevelsTest : public ::testing::Test {
protected:
    // Plays stored level `level` with the script; returns the trace.
    std::vector<json> Play(int level, const std::string& script, double seconds) {
        run.Clear();
        run.WriteSettings({{"Level", level}, {"Tutorial", 1}});
        run.WriteInput(script);
        const testsupport::Exit exit = run.Play(seconds);
        EXPECT_TRUE(exit.Ok()) << exit.Output();
        return run.Trace();
    }
    testsupport::RunFolder run{"levels"};
};

TEST_F(LevelsTest, EachLevelPlayedWithOnlyATapGainsAndLosesMembersAndChangesColour) {
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const std::vector<json> trace = Play(level, "0.5 tap\n", 32);
        std::set<std::string> gains, losses, tags;
        int colours = 0, contacts = 0;
        for (const json& e : trace) {
            const std::string ev = e.value("ev", "");
            if (ev == "crowd") {
                const std::string why = e.value("why", "");
                (why == "ally" || why == "copy" ? gains : losses).insert(why);
            }
            if (ev == "contact") {
                ++contacts;
                tags.insert(e.value("tag", ""));
            }
            if (ev == "color") ++colours;
            EXPECT_NE(ev, "log") << e.dump();
        }
        EXPECT_EQ(gains, (std::set<std::string>{"ally", "copy"}));
        EXPECT_EQ(losses, (std::set<std::string>{"drop", "remove"}));
        EXPECT_TRUE(tags.count("SawBlade") && tags.count("ColorPlatform") && tags.count("ColorChanger"));
        EXPECT_GE(colours, 2);  // the level's colour, then a changer's
    }
}

TEST_F(LevelsTest, TheSecondLevelCostsNothingBeforeDepthEightyWhateverTheEarlySwipes) {
    for (const char* swipes : {"up up up", "down down down", "up down up", "down up down", "up up down"}) {
        SCOPED_TRACE(swipes);
        std::string script = "0.5 tap\n";
        std::istringstream words(swipes);
        std::string dir;
        for (int at = 2; words >> dir; at += 2) script += std::to_string(at) + " swipe " + dir + "\n";
        const std::vector<json> trace = Play(2, script, 18);  // z about 87 at the end
        double reached80 = 1e9;
        for (const json& e : trace)
            if (e.value("ev", "") == "runner" && e.value("z", 0.0) >= 80.0)
                reached80 = std::min(reached80, e.value("t", 0.0));
        ASSERT_LT(reached80, 1e9) << "the run stopped before z 80";
        int last = 1;
        for (const json& e : trace) {
            if (e.value("t", 0.0) >= reached80) break;
            const std::string ev = e.value("ev", "");
            EXPECT_TRUE(ev != "fail" && ev != "knockback" && ev != "wall" && ev != "boulder" && ev != "flash")
                << e.dump();
            if (ev == "crowd") {
                EXPECT_GE(e.value("size", 0), last) << e.dump();
                last = e.value("size", 0);
            }
        }
    }
}

}  // namespace
