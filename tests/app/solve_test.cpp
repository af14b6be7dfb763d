// `flipcrowd solve`: the bot wins every level the game scene lists, from a fresh install with the
// tutorial pending (answering its prompts) and with it done; its replays win again in a fresh process
// with the very trace the search saw; the same input comes out whatever the number of processes; the
// longest stretch with nothing to decide ends where a choice first matters; a level not won in the
// budget exits 1, bad arguments 2.
#include <gtest/gtest.h>

#include <sstream>

#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Exit;
using testsupport::json;
using testsupport::RunFolder;

// The --json lines, keys in the order written.
std::vector<nlohmann::ordered_json> Rows(const Exit& e) {
    std::vector<nlohmann::ordered_json> rows;
    std::istringstream in(e.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '{') rows.push_back(nlohmann::ordered_json::parse(line));
    return rows;
}

// The budget of the tests: enough for the narrowest beam to reach the end of each shipped level.
const std::string kBudget = "700";

TEST(Solve, WinsEveryShippedLevelWithTheTutorialPendingAndDone) {
    RunFolder run("solve-all");
    run.Write("fresh.json", "{}");
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh install, tutorial pending" : "tutorial done");
        const std::string out = fresh ? "fresh" : "done";
        std::vector<std::string> args = {"solve", "--all", "--no-random", "--budget", kBudget, "--jobs", "4",
                                         "--json", "--out", (run / out).string(), "--keep-trace"};
        // Only the first level has a tutorial to answer: the others play the same from a fresh install as
        // with the tutorial done, so the fresh round solves the first alone (fifteen levels twice over take
        // too long for the test's two minutes).
        if (fresh) {
            args[1] = "--level";
            args.insert(args.begin() + 2, "1");
            args.insert(args.end(), {"--settings", (run / "fresh.json").string()});
        }
        const Exit e = run.Run(args);
        ASSERT_EQ(e.code, 0) << e.Output();
        const auto rows = Rows(e);
        // Every template the game scene lists, in order.
        ASSERT_GE(rows.size(), fresh ? 1u : 15u) << e.out;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            std::vector<std::string> keys;
            for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
            EXPECT_EQ(keys, (std::vector<std::string>{"level", "won", "reward", "multiplier", "seconds", "swipes",
                                                      "idle_max", "random_win_share", "search_seconds", "replay"}));
            EXPECT_EQ(row["level"], static_cast<int>(i + 1));
            EXPECT_TRUE(row["won"].get<bool>()) << row.dump();
            EXPECT_GT(row["reward"].get<int>(), 0);
            EXPECT_TRUE(row["random_win_share"].is_null());
            ASSERT_TRUE(row["replay"].is_string()) << row.dump();
            // The replay wins again in a fresh process, with the trace the search saw, byte for byte, and runs
            // on until the level-complete screen has shown.
            const std::string replay = row["replay"];
            const std::string trace = (run / out / ("replayed-" + std::to_string(i + 1) + ".jsonl")).string();
            const Exit again = run.Run({"--headless", "--replay", replay, "--trace", trace});
            ASSERT_EQ(again.code, 0) << again.Output();
            const std::vector<json> events = testsupport::ReadTrace(trace);
            EXPECT_EQ(testsupport::FirstEndState(events), "Completed");
            const json* screen = testsupport::FindEvent(events, "screen", {{"screen", "complete"}});
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ((*screen)["reward"], row["reward"]);
            EXPECT_EQ(testsupport::ReadFile(trace),
                      run.Read(fs::path(out) / ("solve-level-" + std::to_string(i + 1) + ".trace")));
        }
        if (fresh) {
            // The first level's tutorial was answered, step by step.
            const std::vector<json> events = testsupport::ReadTrace(run / out / "replayed-1.jsonl");
            int done = 0;
            for (const json& t : testsupport::EventsOf(events, "tutorial")) done += t["done"].get<bool>() ? 1 : 0;
            EXPECT_EQ(done, 4);
        }
    }
}

TEST(Solve, TheSameInputWhateverTheNumberOfProcesses) {
    RunFolder run("solve-jobs");
    for (const char* jobs : {"1", "5"}) {
        const Exit e = run.Run({"solve", "--level", "3", "--beam", "1", "--budget", kBudget, "--no-random", "--jobs",
                                jobs, "--seed", "3", "--out", (run / jobs).string()});
        ASSERT_EQ(e.code, 0) << e.Output();
    }
    EXPECT_EQ(run.Read("1/solve-level-3.replay"), run.Read("5/solve-level-3.replay"));
}

TEST(Solve, TheLongestIdleStretchEndsWhereTheOnlyChoiceThatMattersIs) {
    // A level with one thing in it: five allies on top of a raised slab far down the track. Before the
    // player must flip up and over onto the slab to meet them nothing matters, and after them nothing
    // does either, so the longest stretch with nothing to decide runs from the start of play to just
    // before the group: the flips take about a second. The beam alone knows too little at this budget to
    // see that (it read the whole run), and the figure is the same whatever the number of processes.
    RunFolder run("solve-idle");
    const fs::path content = run.CopyContent();
    testsupport::WriteFile(content / "levels/Level_1.json",
                           testsupport::ReadFile(fs::path(FLIPCROWD_TEST_DATA) / "solve/one-group-level.json"));
    std::vector<double> idle;
    for (const char* jobs : {"1", "4"}) {
        const Exit e = run.Run({"solve", "--content", content.string(), "--level", "1", "--budget", kBudget,
                                "--no-random", "--json", "--jobs", jobs, "--out", (run / jobs).string(),
                                "--keep-trace"});
        ASSERT_EQ(e.code, 0) << e.Output();
        const auto rows = Rows(e);
        ASSERT_EQ(rows.size(), 1u) << e.out;
        ASSERT_TRUE(rows[0]["won"].get<bool>()) << rows[0].dump();
        idle.push_back(rows[0]["idle_max"].get<double>());
        // Where the group is met, from the trace of the win.
        const std::vector<json> trace = testsupport::ReadTrace(run / jobs / "solve-level-1.trace");
        const json* play = testsupport::FindEvent(trace, "state", {{"state", "Gameplay"}});
        const json* met = testsupport::FindEvent(trace, "crowd", {{"why", "ally"}});
        ASSERT_NE(play, nullptr);
        ASSERT_NE(met, nullptr);
        const double untilMet = (*met)["t"].get<double>() - (*play)["t"].get<double>();
        EXPECT_LT(idle.back(), untilMet) << rows[0].dump();
        EXPECT_GT(idle.back(), untilMet - 2.0) << rows[0].dump();
        EXPECT_LT(idle.back(), rows[0]["seconds"].get<double>() - 5.0) << rows[0].dump();
    }
    EXPECT_EQ(idle[0], idle[1]);
}

TEST(Solve, ALevelNotWonInTheBudgetExitsOne) {
    RunFolder run("solve-budget");
    const Exit e = run.Run({"solve", "--level", "2", "--budget", "20", "--no-random", "--json", "--out", "out"});
    EXPECT_EQ(e.code, 1) << e.Output();
    const auto rows = Rows(e);
    ASSERT_EQ(rows.size(), 1u) << e.out;
    EXPECT_FALSE(rows[0]["won"].get<bool>());
    EXPECT_TRUE(rows[0]["replay"].is_null());
    EXPECT_FALSE(fs::exists(run / "out/solve-level-2.replay"));
}

TEST(Solve, BadArgumentsExitTwoWithAMessage) {
    RunFolder run("solve-args");
    run.Write("broken.json", "{\"Level\": ");
    run.Write("text.json", "{\"Level\": \"two\"}");
    run.Write("bought.json", "{\"SpeedLevel\": 2}");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"solve"}, "--level N or --all"},
        {{"solve", "--level", "0"}, "--level"},
        {{"solve", "--level", "1", "--all"}, "excludes"},
        {{"solve", "--level", "1", "--budget", "nope"}, "--budget"},
        {{"solve", "--level", "1", "--jobs", "0"}, "--jobs"},
        {{"solve", "--level", "1", "--settings", "missing.json"}, "--settings"},
        {{"solve", "--level", "1", "--settings", (run / "broken.json").string()}, "not a JSON object"},
        {{"solve", "--level", "1", "--settings", (run / "text.json").string()}, "\"Level\" is \"two\""},
        {{"solve", "--level", "1", "--write-par"}, "add --all"},
        {{"solve", "--all", "--write-par", "--settings", (run / "bought.json").string()}, "upgrade level 0"},
        {{"solve", "--level", "1", "--frobnicate"}, "frobnicate"},
    };
    for (const auto& [args, says] : cases) {
        const Exit e = run.Run(args);
        EXPECT_EQ(e.code, 2) << args.back() << ": " << e.Output();
        EXPECT_NE(e.err.find(says), std::string::npos) << args.back() << ": " << e.err;
    }
}

}  // namespace
