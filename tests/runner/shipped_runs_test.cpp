// The shipped levels played by the real binary the way players found them trapped: a knock-back just
// after a switch, a blocker bounced off again and again, a swipe down just before the finish line, the
// high platform of level 3. What is judged is what the player watches: the crowd's leader, whose place
// every `runner` line carries next to the body's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<std::string> ScriptFile(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

class ShippedRuns : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("flipcrowd-shipped-runs-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays `script` headless from the stored `settings`; the trace's lines.
    std::vector<json> Play(const json& settings, const std::vector<std::string>& script, double seconds, int seed) {
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data/settings.json") << settings.dump();
        {
            std::ofstream in(dir / "in.input");
            for (const auto& line : script) in << line << "\n";
        }
        std::ostringstream cmd;
        cmd << "'" << FLIPCROWD_BINARY << "' --headless --data-dir '" << (dir / "data").string() << "' --input '"
            << (dir / "in.input").string() << "' --trace '" << (dir / "trace").string() << "' --seconds " << seconds
            << " --seed " << seed << " >'" << (dir / "log").string() << "' 2>&1";
        const int status = std::system(cmd.str().c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd.str();
        std::vector<json> lines;
        std::ifstream in(dir / "trace");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    static std::vector<json> Of(const std::vector<json>& lines, const std::string& ev) {
        std::vector<json> out;
        for (const auto& l : lines)
            if (l.value("ev", "") == ev) out.push_back(l);
        return out;
    }
    static std::string Ended(const std::vector<json>& lines) {
        for (const auto& l : lines)
            if (l.value("ev", "") == "state" && (l["state"] == "Completed" || l["state"] == "Failed")) return l["state"];
        return "never";
    }
    // Runner lines at least a second clear of any switch or knock-back.
    static std::vector<json> Quiet(const std::vector<json>& lines) {
        std::vector<double> busy;
        for (const auto& l : lines)
            if (l.value("ev", "") == "switch" || l.value("ev", "") == "knockback") busy.push_back(l["t"]);
        std::vector<json> out;
        for (const auto& r : Of(lines, "runner")) {
            const double t = r["t"];
            bool near = false;
            for (double b : busy) near = near || (t >= b && t <= b + 1.0);
            if (!near) out.push_back(r);
        }
        return out;
    }
    fs::path dir;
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
        {"level 1: a jump up at the last moment, met by the blocker", 1, 1, {"0.5 tap", "30.9 swipe up"}, 45},
        {"level 2: a blocker just after a drop down", 2, 4,
         ScriptFile(fs::path(FLIPCROWD_TEST_DATA) / "scripts/knockback-after-drop-level-2.input"), 60},
        {"level 1: taps only, bounced for a minute", 1, 1, {"0.5 tap"}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = Play({{"Level", c.level}, {"Tutorial", 1}}, c.script, c.seconds, c.seed);
        ASSERT_FALSE(Of(lines, "knockback").empty());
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

// A swipe down just before the finish line takes the crowd under the ground, where the line's volume
// does not reach: the line still counts, the crowd is taken onto the tiles and the level completes.
TEST_F(ShippedRuns, ASwipeDownJustBeforeTheFinishLineStillEndsTheLevel) {
    const json stored = {{"Level", 1}, {"Tutorial", 1}};
    const auto route = ScriptFile(fs::path(FLIPCROWD_SOURCE_DIR) / "content/demo/win-level-1.input");
    const auto won = Play(stored, route, 90, 1);
    ASSERT_EQ(Ended(won), "Completed");
    const auto finish = Of(won, "finish");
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
        EXPECT_EQ(Ended(lines), "Completed");
        EXPECT_EQ(Of(lines, "finish").size(), 1u);
        const auto runner = Of(lines, "runner");
        ASSERT_FALSE(runner.empty());
        EXPECT_FALSE(runner.back().value("lead_upside_down", true));
    }
}

// Level 3's high platform has faces of its own height, so they have camera and label poses of their own.
TEST_F(ShippedRuns, UnderLevelThreesHighPlatformTheCameraHasAPoseOfItsOwn) {
    const auto lines = Play({{"Level", 3}, {"Tutorial", 1}},
                            {"0.5 tap", "12.1 swipe up", "12.65 swipe up", "29.6 swipe down", "33.6 swipe up",
                             "35.4 swipe up"},
                            40, 1);
    bool under = false;
    for (const auto& s : Of(lines, "switch"))
        if (s.value("to", 0.0) == 6.0) {
            under = true;
            EXPECT_EQ(s.value("pose", -1), 4) << s;
        }
    EXPECT_TRUE(under);
    for (const auto& l : Of(lines, "log")) EXPECT_EQ(l.value("msg", "").find("pose"), std::string::npos) << l;
}

}  // namespace
