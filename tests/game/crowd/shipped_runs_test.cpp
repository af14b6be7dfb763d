// The shipped levels played by the real binary the way players found them trapped: a knock-back just
// after a switch, a blocker bounced off again and again, a swipe down just before the finish line, the
// high platform of level 3. What is judged is what the player watches: the crowd's leader, whose place
// every `runner` line carries next to the body's.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::EventsOf;
using testsupport::FirstEndState;

std::vector<std::string> ScriptFile(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

class ShippedRuns : public ::testing::Test {
protected:
    // Plays `script` headless from the stored `settings`; the trace's lines.
    std::vector<json> Play(const json& settings, const std::vector<std::string>& script, double seconds, int seed,
                           const std::vector<std::string>& extra = {}) {
        run.Clear();
        run.WriteSettings(settings);
        std::string input;
        for (const auto& line : script) input += line + "\n";
        run.WriteInput(input);
        std::vector<std::string> args = {"--seed", std::to_string(seed)};
        args.insert(args.end(), extra.begin(), extra.end());
        const testsupport::Exit exit = run.Play(seconds, args);
        EXPECT_TRUE(exit.Ok()) << exit.Output();
        return run.Trace();
    }
    // Runner lines at least a second clear of any switch or knock-back.
    static std::vector<json> Quiet(const std::vector<json>& lines) {
        std::vector<double> busy;
        for (const auto& l : lines)
            if (l.value("ev", "") == "switch" || l.value("ev", "") == "knockback") busy.push_back(l["t"]);
        std::vector<json> out;
        for (const auto& r : EventsOf(lines, "runner")) {
            const double t = r["t"];
            bool near = false;
            for (double b : busy) near = near || (t >= b && t <= b + 1.0);
            if (!near) out.push_back(r);
        }
        return out;
    }
    testsupport::RunFolder run{"shipped-runs"};
};

TEST_F(ShippedRuns, AfterEveryKnockBackTheLeaderRunsOnTheBodyOnTheTrack) {
    struct Case {
        const char* name;
        int level;
        int seed;
        std::vector<std::string> script;
        double seconds;
    };
    const Case cases[] = {
        {"level 1: a jump up at the last moment, met by the blocker", 1, 1, {"0.5 tap", "8.2 swipe up"}, 45},
        {"level 11: a blocker just after a drop down", 11, 4,
         ScriptFile(fs::path(FLIPCROWD_TEST_DATA) / "scripts/knockback-after-drop-level-11.input"), 60},
        {"level 1: taps only, bounced till the level fails", 1, 1, {"0.5 tap"}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = Play({{"Level", c.level}, {"Tutorial", 1}}, c.script, c.seconds, c.seed);
        ASSERT_FALSE(EventsOf(lines, "knockback").empty());
        const auto quiet = Quiet(lines);
        ASSERT_GT(quiet.size(), 10u);
        const double offset = quiet.front().value("lead_z", 0.0) - quiet.front().value("z", 0.0);
        for (const auto& r : quiet) {
            ASSERT_TRUE(r.contains("lead_y")) << r;
            EXPECT_NEAR(r["lead_y"].get<double>(), r["y"].get<double>(), 0.05) << r;
            EXPECT_EQ(r["lead_upside_down"], r["upside_down"]) << r;
            EXPECT_NEAR(r["lead_x"].get<double>(), 0.0, 0.05) << r;
            // No creeping: the leader keeps its place along the body hit after hit.
            EXPECT_NEAR(r["lead_z"].get<double>() - r["z"].get<double>(), offset, 0.05) << r;
        }
    }
}

// A player who does nothing but the start tap meets a blocker and is bounced back, shown the swipe
// that passes it, bounced again: the run must still end. The sixth knock-back by the same blocker fails
// the level, the crowd falls and the fail screen offers a retry, on every shipped level.
TEST_F(ShippedRuns, DoingNothingAtABlockerEndsOnTheFailScreen) {
    // The levels whose first blocker stands where a runner that only taps gets to it.
    for (int level : {1, 11, 13}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const auto lines = Play({{"Level", level}, {"Tutorial", 1}}, {"0.5 tap"}, 90, 1);
        EXPECT_EQ(FirstEndState(lines), "Failed");
        EXPECT_EQ(EventsOf(lines, "knockback").size(), 5u);
        size_t blockerHints = 0;
        for (const auto& h : EventsOf(lines, "hint")) blockerHints += h.value("kind", "") == "blocker";
        EXPECT_EQ(blockerHints, 1u) << "the way past was shown before the end";
        const auto fail = EventsOf(lines, "fail");
        ASSERT_EQ(fail.size(), 1u);
        bool screen = false;
        for (const auto& l : EventsOf(lines, "screen")) screen = screen || l.value("screen", "") == "fail";
        EXPECT_TRUE(screen) << "the fail screen shows";
        // Bounded: well before the level's longest run (the blocker is met by 31 s).
        EXPECT_LT(fail[0]["frame"].get<double>() / 60.0, 45.0);
    }
}

// Level 1's blocker moved to the first units of the track, where the trail behind the runner is still
// short: each knock-back rewinds over the marks there are, and the root (camera, count label), the body
// and the crowd's leader stay together, never behind the start, with taps only or with a swipe down
// made while the knock-backs go on.
TEST_F(ShippedRuns, ABlockerNearTheStartKeepsTheRootBodyAndCrowdTogether) {
    auto find = [](json& objects, auto pred, auto& self) -> json* {
        for (json& o : objects) {
            if (pred(o)) return &o;
            if (o.contains("children"))
                if (json* r = self(o["children"], pred, self)) return r;
        }
        return nullptr;
    };
    const json stored = {{"Level", 1}, {"Tutorial", 1}};
    for (float z : {1.0f, 4.0f}) {
        SCOPED_TRACE(testing::Message() << "blocker at z " << z);
        testsupport::RunFolder edited{"early-blocker"};
        const fs::path content = edited.CopyContent();
        json level = json::parse(testsupport::ReadFile(content / "levels/Level_1.json"));
        json* blocker = find(level["objects"], [](const json& o) { return o.value("prefab", "") == "Blocker"; }, find);
        ASSERT_NE(blocker, nullptr);
        json position = blocker->value("position", json::array({0, 0, 0}));
        position[2] = z;
        (*blocker)["position"] = position;
        testsupport::WriteFile(content / "levels/Level_1.json", level.dump());
        const std::vector<std::string> flags = {"--content", content.string()};

        std::vector<std::string> script = {"0.5 tap"};
        auto lines = Play(stored, script, 12, 1, flags);
        const auto knocks = EventsOf(lines, "knockback");
        ASSERT_GT(knocks.size(), 1u) << "bounced again and again";
        if (z == 4.0f) {
            const double at = knocks[0]["frame"].get<double>() / 60.0 + 1.2;  // unscaled seconds
            script.push_back(std::to_string(std::round(at * 1000.0) / 1000.0) + " swipe down");
            lines = Play(stored, script, 12, 1, flags);
            ASSERT_FALSE(EventsOf(lines, "swipe").empty());
        }
        const auto runner = EventsOf(lines, "runner");
        // Bounced until the level fails: a few seconds when the rewinds are this short.
        ASSERT_GT(runner.size(), 2u);
        for (const auto& r : runner) {
            ASSERT_TRUE(r.contains("lead_z")) << r;
            EXPECT_NEAR(r["lead_z"].get<double>(), r["z"].get<double>(), 1.0) << r;
            EXPECT_GE(r["z"].get<double>(), -0.01) << "never behind the start: " << r;
        }
    }
}

// A swipe down just before the finish line takes the crowd under the ground, where the line's volume
// does not reach: the line still counts, the crowd is taken onto the tiles and the level completes.
TEST_F(ShippedRuns, ASwipeDownJustBeforeTheFinishLineStillEndsTheLevel) {
    const json stored = {{"Level", 1}, {"Tutorial", 1}};
    const auto route = ScriptFile(testsupport::DemoScript("win-level-1.input"));
    const auto won = Play(stored, route, 90, 1);
    ASSERT_EQ(FirstEndState(won), "Completed");
    const auto finish = EventsOf(won, "finish");
    ASSERT_EQ(finish.size(), 1u);
    const double lineAt = finish[0]["frame"].get<double>() / 60.0;  // unscaled seconds
    for (double lead : {0.3, 1.2, 2.5}) {
        SCOPED_TRACE(lead);
        std::vector<std::string> script;
        const double at = std::round((lineAt - lead) * 1000.0) / 1000.0;
        for (const auto& line : route)
            if (std::stod(line) < at) script.push_back(line);
        script.push_back(std::to_string(at) + " swipe down");
        const auto lines = Play(stored, script, 90, 1);
        EXPECT_EQ(FirstEndState(lines), "Completed");
        EXPECT_EQ(EventsOf(lines, "finish").size(), 1u);
        const auto runner = EventsOf(lines, "runner");
        ASSERT_FALSE(runner.empty());
        EXPECT_FALSE(runner.back().value("lead_upside_down", true));
    }
}

// Level 13's third tier has faces of its own height, so they have camera and label poses of their own.
TEST_F(ShippedRuns, UnderLevelThirteensThirdTierTheCameraHasAPoseOfItsOwn) {
    const auto lines = Play({{"Level", 13}, {"Tutorial", 1}},
                            {"0.5 tap", "3.1 swipe up", "8.0 swipe up", "8.6 swipe up", "9.2 swipe up"},
                            40, 1);
    bool under = false;
    for (const auto& s : EventsOf(lines, "switch"))
        if (s.value("to", 0.0) == 6.0) {
            under = true;
            EXPECT_EQ(s.value("pose", -1), 4) << s;
        }
    EXPECT_TRUE(under);
    for (const auto& l : EventsOf(lines, "log")) EXPECT_EQ(l.value("msg", "").find("pose"), std::string::npos) << l;
}

}  // namespace
