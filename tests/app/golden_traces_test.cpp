// Golden traces: every shipped script (from the stored settings the tests play it from) and every replay
// kept in tests/data, played by the real binary, must write the trace recorded in tests/data/traces
// byte for byte. A change meant to keep behaviour (a restructuring) proves it here; a change meant to
// alter it regenerates them: FLIPCROWD_UPDATE_TRACES=1 build/dev/app_tests --gtest_filter='GoldenTraces.*'
// (then read the diff of the traces before committing them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;

struct Golden {
    std::string name;      // tests/data/traces/<name>.jsonl
    std::string script;    // under the source folder; empty for a replay
    std::string replay;    // under tests/data; empty for a script
    std::string settings;  // the stored settings it starts from
    double seconds;
    int seed;  // every script plays on a fixed seed: a turret's shots and a fall's scatter are random
};

std::vector<Golden> Goldens() {
    auto level = [](int n) { return std::string(R"({"Level":)") + std::to_string(n) + R"(,"Tutorial":1})"; };
    std::vector<Golden> out = {
        {"demo", "content/demo/demo.input", "", "{}", 30, 1},
        {"fresh-install-level-1", "content/demo/fresh-install-level-1.input", "", "{}", 60, 1},
        {"knockback-after-drop-level-11", "tests/data/scripts/knockback-after-drop-level-11.input", "", level(11), 60, 4},
        {"soak-3-run-14", "", "replays/soak-3-run-14.replay", "", 0, 0},
    };
    for (int n = 1; n <= 15; ++n)
        for (const char* kind : {"win", "lose"}) {
            const std::string name = std::string(kind) + "-level-" + std::to_string(n);
            out.push_back({name, "content/demo/" + name + ".input", "", level(n), 45, 1});
        }
    return out;
}

using testsupport::ReadFile;

TEST(GoldenTraces, EveryShippedScriptAndKeptReplayWritesItsRecordedTrace) {
    const fs::path source = FLIPCROWD_SOURCE_DIR;
    const fs::path data = FLIPCROWD_TEST_DATA;
    testsupport::RunFolder run("golden");
    const bool update = std::getenv("FLIPCROWD_UPDATE_TRACES") != nullptr;
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.name);
        run.Clear();
        std::vector<std::string> args = {"--headless"};
        if (!g.replay.empty()) {
            ASSERT_TRUE(fs::exists(data / g.replay)) << g.replay;
            args.insert(args.end(), {"--replay", (data / g.replay).string()});
        } else {
            ASSERT_TRUE(fs::exists(source / g.script)) << g.script;
            run.WriteSettingsText(g.settings);
            std::ostringstream seconds;
            seconds << g.seconds;
            args.insert(args.end(), {"--data-dir", (run / "data").string(), "--input", (source / g.script).string(),
                                     "--seconds", seconds.str(), "--seed", std::to_string(g.seed)});
        }
        args.insert(args.end(), {"--trace", (run / "trace").string()});
        const testsupport::Exit exit = run.Run(args);
        ASSERT_TRUE(exit.Ok()) << exit.Output();
        const std::string played = run.Read("trace");
        ASSERT_FALSE(played.empty());
        const fs::path golden = data / "traces" / (g.name + ".jsonl");
        if (update) {
            fs::create_directories(golden.parent_path());
            std::ofstream(golden, std::ios::binary) << played;
            continue;
        }
        ASSERT_TRUE(fs::exists(golden)) << golden << ": record it with FLIPCROWD_UPDATE_TRACES=1";
        const std::string recorded = ReadFile(golden);
        if (played == recorded) continue;
        // Name the first line that differs: the whole trace is thousands of lines.
        std::istringstream a(recorded), b(played);
        std::string la, lb;
        int line = 0;
        while (true) {
            ++line;
            const bool moreA = static_cast<bool>(std::getline(a, la)), moreB = static_cast<bool>(std::getline(b, lb));
            if (!moreA && !moreB) break;
            if (la != lb || moreA != moreB) {
                ADD_FAILURE() << "differs first at line " << line << "\n  recorded: " << (moreA ? la : "(end)")
                              << "\n  played:   " << (moreB ? lb : "(end)");
                break;
            }
        }
    }
}

// The soak's own account of a short soak (its runs, frames and outcomes; not its wall time) is recorded too:
// it plays every level from random settings and input, far more of the game than the scripts.
TEST(GoldenTraces, AShortSoakPlaysTheRecordedRuns) {
    testsupport::RunFolder run("golden-soak");
    const testsupport::Exit exit = run.Run({"soak", "--runs", "15", "--seed", "3", "--out", run.Path().string()});
    ASSERT_TRUE(exit.Ok()) << exit.Output();
    std::string summary;
    std::istringstream log(exit.Output());
    for (std::string line; std::getline(log, line);)
        if (line.rfind("soak: 15/15 runs", 0) == 0) summary = line.substr(0, line.rfind(", ")) + "\n";
    ASSERT_FALSE(summary.empty()) << exit.Output();
    const fs::path golden = fs::path(FLIPCROWD_TEST_DATA) / "traces" / "soak-3.txt";
    if (std::getenv("FLIPCROWD_UPDATE_TRACES")) {
        std::ofstream(golden, std::ios::binary) << summary;
    } else {
        EXPECT_EQ(summary, ReadFile(golden));
    }
}

}  // namespace
