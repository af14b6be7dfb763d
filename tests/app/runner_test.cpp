// The headless runner as other tools see it: flags, input script, trace, exit codes and the files in
// the data folder. Each test runs the real binary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/headless.h"
#include "app/input_script.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test drives the real binary as a child process and judges it by its exit status, its output
// streams, the JSON trace and the files it leaves in the data folder. A test usually writes
// settings or an input script, gets a list of flags from Headless, hands it to Run and then reads
// the trace or the files. The streams kept in the fixture belong to the latest Run alone, so they
// must be checked before the next one. The kill test forks the binary itself, because it needs the
// process id while the game is still running.
class RunnerTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so dir already names the run folder here.
    void SetUp() override { fs::create_directories(dir / "data"); }

    fs::path Write(const std::string& name, const std::string& text) { return run.Write(name, text); }
    // Runs the binary with the arguments; returns the exit status and keeps stdout/stderr.
    int Run(const std::vector<std::string>& args) {
        const testsupport::Exit exit = run.Run(args);
        out = exit.out;
        err = exit.err;
        return exit.code;
    }
    static std::string Read(const fs::path& p) { return testsupport::ReadFile(p); }
    std::vector<json> Trace() { return run.Trace(); }
    // Returns the flags without running them, so a test can append more or swap a value by
    // position: the trace path is at index 6. Each call rewrites input.txt.
    std::vector<std::string> Headless(const std::string& script, double seconds = 5) {
        fs::path input = Write("input.txt", script);
        return {"--headless",           "--data-dir", (dir / "data").string(),        "--input",
                input.string(),         "--trace",    (dir / "trace.jsonl").string(), "--seconds",
                std::to_string(seconds)};
    }

    testsupport::RunFolder run{"runner"};
    // A reference into run, so run has to stay declared above it: members are initialised in the
    // order of declaration.
    const fs::path& dir = run.Path();
    std::string out, err;
};

using testsupport::FindEvent;

TEST_F(RunnerTest, TapStartsTheStoredLevelAndTheTraceTellsIt) {
    // Past the last template the numbers go round: level 17 of 15 templates plays the second.
    Write("data/settings.json", R"({"Level": 17})");
    ASSERT_EQ(Run(Headless("0.5 tap\n")), 0) << err;
    auto trace = Trace();
    ASSERT_FALSE(trace.empty());
    for (auto& line : trace) {
        EXPECT_TRUE(line.contains("t") && line.contains("frame") && line.contains("ev")) << line.dump();
    }
    EXPECT_NE(FindEvent(trace, "scene", {{"name", "Game"}}), nullptr);
    const json* level = FindEvent(trace, "level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ((*level)["level"], 17);
    // The template is counted from zero: (17 - 1) % 15 = 1, which is the second one.
    EXPECT_EQ((*level)["template"], 1);
    const json* gameplay = FindEvent(trace, "state", {{"state", "Gameplay"}});
    ASSERT_NE(gameplay, nullptr);
    // The state cannot change before the tap at 0.5 s; the upper bound leaves 0.2 s of game time
    // for the tap to take effect.
    EXPECT_GE((*gameplay)["t"].get<double>(), 0.5);
    EXPECT_LT((*gameplay)["t"].get<double>(), 0.7);
    // Analytics carries the level as text while the level event carries a number, and in JSON "17"
    // and 17 are different values.
    EXPECT_NE(FindEvent(trace, "analytics", {{"status", "start"}, {"level", "17"}}), nullptr);
    // The settings written above hold only Level, so this count starts from nothing and the first
    // start brings it to 1.
    EXPECT_NE(FindEvent(trace, "setting", {{"key", "SlideTutorialCount"}, {"value", 1}}), nullptr);
    // The analytics file got the same events.
    std::string analytics = Read(dir / "data/analytics.jsonl");
    // A plain text search, so it relies on the file being written as compact JSON with no space
    // after the colon.
    EXPECT_NE(analytics.find(R"("status":"start")"), std::string::npos) << analytics;
    EXPECT_NE(analytics.find(R"("level":"17")"), std::string::npos) << analytics;
}

TEST_F(RunnerTest, WaitingAlliesComeIntoViewAsTheRunnerAdvances) {
    // The shipped levels are shorter than the activation distance; a copy of the game that wakes
    // allies 30 units ahead shows the far ones coming on as the runner nears them.
    const fs::path content = run.CopyContent();
    const fs::path game = content / "scenes/Game.json";
    std::string scene = Read(game);
    const std::string from = R"("_ActivateDist": 200)";
    // If the shipped scene changes its spacing or its distance, the test stops here, before
    // replace is called with npos and throws.
    ASSERT_NE(scene.find(from), std::string::npos);
    scene.replace(scene.find(from), from.size(), R"("_ActivateDist": 30)");
    testsupport::WriteFile(game, scene);
    Write("data/settings.json", R"({"Tutorial": 1})");  // no tutorial step holds the run still
    std::vector<std::string> args = Headless("0.2 tap\n", 8);
    // Headless names no content folder, so the flag for the changed copy is added at the end.
    args.insert(args.end(), {"--content", content.string()});
    ASSERT_EQ(Run(args), 0) << err;
    auto trace = Trace();
    const json* activate = FindEvent(trace, "activate");
    ASSERT_NE(activate, nullptr) << "level 1 has allies past 30 units";
    EXPECT_GE((*activate)["z"].get<double>(), 30.0);
}

TEST_F(RunnerTest, SameInputGivesTheSameTrace) {
    auto args = Headless("0.3 tap\n1.0 swipe up\n1.5 key left\n", 3);
    ASSERT_EQ(Run(args), 0) << err;
    // Kept in memory because the second run writes its trace to the same path.
    std::string first = Read(dir / "trace.jsonl");
    // The first run stores settings, and leftover ones would give the second run a different
    // start. The script survives this, since input.txt lies beside the data folder and not in it.
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");
    ASSERT_EQ(Run(args), 0) << err;
    // The traces are compared byte for byte, so anything taken from the real clock or an unseeded
    // random source would break this as soon as it reached the trace.
    EXPECT_EQ(first, Read(dir / "trace.jsonl"));
}

TEST_F(RunnerTest, QuitAndButtonCommandsWork) {
    ASSERT_EQ(Run(Headless("0.2 button StartScreen\n1.0 quit\n", 10)), 0) << err;
    auto trace = Trace();
    EXPECT_NE(FindEvent(trace, "button", {{"object", "StartScreen"}}), nullptr);
    EXPECT_NE(FindEvent(trace, "state", {{"state", "Gameplay"}}), nullptr);
    // Ten seconds were asked for, so a last trace line before 1.1 s shows that the quit at 1.0 s
    // ended the run.
    EXPECT_LT(trace.back()["t"].get<double>(), 1.1);
}

TEST_F(RunnerTest, BadInputExitsWithStatusTwoAndAClearMessage) {
    struct Case {
        std::vector<std::string> args;
        // A fragment that must appear somewhere in stderr, not the whole message.
        std::string message;
    };
    fs::path badScript = Write("bad.txt", "0.5 tap\nsoon tap\n");
    fs::path unknownCommand = Write("bad2.txt", "1 jump\n");
    std::string data = (dir / "data").string();
    const Case cases[] = {
        {{"--headless", "--data-dir", data, "--scene", "NoSuchScene"}, "NoSuchScene"},
        {{"--headless", "--data-dir", data, "--input", (dir / "missing.txt").string()}, "missing.txt"},
        {{"--headless", "--data-dir", data, "--input", badScript.string()}, "bad.txt:2"},
        {{"--headless", "--data-dir", data, "--input", unknownCommand.string()}, "unknown command 'jump'"},
        {{"--headless", "--no-such-flag"}, "no-such-flag"},
        {{"--headless", "--fps", "0"}, "fps"},
        {{"--headless", "--platform", "toaster"}, "toaster"},
        {{"--headless", "--data-dir", data, "--seconds", "nan"}, "finite"},
        {{"--headless", "--data-dir", data, "--at", "1"}, "--screenshot FILE"},
        {{"--headless", "--data-dir", data, "--screenshot", (dir / "shot.png").string(), "--at", "1,x"}, "'x'"},
        {{"--headless", "--data-dir", data, "--seconds", "2", "--screenshot", (dir / "shot.png").string(), "--at", "3"},
         "after the end of the run"},
        {{"--headless", "--data-dir", data, "--size", "big"}, "WxH"},
        // Bytes that are not UTF-8 reach the log and the trace; they must not bring the run down.
        {{"--headless", "--data-dir", data, "--scene", "\xff"}, "not a valid scene name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << "stderr was: " << err;
    }
}

TEST_F(RunnerTest, TroubleWithTheFilesAroundItIsReportedNotACrash) {
    // A folder where the settings file should be is set aside like a corrupt file.
    fs::create_directories(dir / "data/settings.json");
    ASSERT_EQ(Run(Headless("0.5 tap\n", 1)), 0) << err;
    bool keptAside = false;
    // The name goes on after the prefix, so the folder is scanned for it. The directory check
    // shows that the odd folder itself was moved and not replaced by a file.
    for (auto& entry : fs::directory_iterator(dir / "data"))
        keptAside = keptAside || (entry.path().filename().string().starts_with("settings.json.corrupt-") &&
                                  fs::is_directory(entry.path()));
    EXPECT_TRUE(keptAside);
    // With the folder out of the way, the run could store its settings under the usual name.
    EXPECT_TRUE(fs::is_regular_file(dir / "data/settings.json"));

    // A trace that cannot be written is a failed run, not a silent pass.
    auto args = Headless("0.5 tap\n", 1);
    // Index 6 is the value after --trace in the list from Headless. On Linux /dev/full opens
    // normally and then fails each write as if the disk were full.
    args[6] = "/dev/full";
    EXPECT_EQ(Run(args), 1);
    EXPECT_NE(err.find("could not write the whole trace to /dev/full"), std::string::npos) << err;
}

TEST_F(RunnerTest, BrokenSceneFileNamesTheFileAndThePath) {
    Write("content/scenes/Game.json",
          R"({"objects": [{"name": "A", "components": [{"type": "GameController", "_ActivateDist": "far"}]}]})");
    EXPECT_EQ(Run({"--headless", "--data-dir", (dir / "data").string(), "--content", (dir / "content").string()}), 2);
    EXPECT_NE(err.find("Game.json"), std::string::npos) << err;
    // A JSON Pointer with indexes from zero: the first object, its first component, then the field
    // holding text where a number belongs.
    EXPECT_NE(err.find("/objects/0/components/0/_ActivateDist"), std::string::npos) << err;

    // Behind the loading screen too, and said once: the run's own message, not the log's as well.
    fs::copy_file(fs::path(FLIPCROWD_SOURCE_DIR) / "content/scenes/Loading.json", dir / "content/scenes/Loading.json");
    EXPECT_EQ(Run({"--headless", "--data-dir", (dir / "data").string(), "--content", (dir / "content").string()}), 2);
    const std::string fault = "/objects/0/components/0/_ActivateDist";
    const size_t first = err.find(fault);
    ASSERT_NE(first, std::string::npos) << err;
    // Searching from one character past the first hit finds a repeat anywhere later in stderr.
    EXPECT_EQ(err.find(fault, first + 1), std::string::npos) << err;
}

TEST_F(RunnerTest, CorruptSettingsAreSetAsideAndTheGameStartsFresh) {
    // The text breaks off inside a key, as a half-written file would.
    Write("data/settings.json", "{\"Level\": 4, \"Mon");
    ASSERT_EQ(Run(Headless("0.5 tap\n", 2)), 0) << err;
    auto trace = Trace();
    const json* level = FindEvent(trace, "level");
    ASSERT_NE(level, nullptr);
    // Level 4 can still be made out in the broken text, but nothing is salvaged from it: the game
    // starts at level 1.
    EXPECT_EQ((*level)["level"], 1);
    bool keptAside = false;
    for (auto& entry : fs::directory_iterator(dir / "data"))
        if (entry.path().filename().string().rfind("settings.json.corrupt", 0) == 0) {
            keptAside = true;
            // The file set aside keeps its exact bytes, so the player's data is not lost.
            EXPECT_EQ(Read(entry.path()), "{\"Level\": 4, \"Mon");
        }
    EXPECT_TRUE(keptAside);
    EXPECT_EQ(json::parse(Read(dir / "data/settings.json")).value("SlideTutorialCount", 0), 1)
        << Read(dir / "data/settings.json");
}

TEST_F(RunnerTest, NarrationTellsTheRunInWords) {
    auto args = Headless("0.5 tap\n", 3);
    args.push_back("--narrate");
    ASSERT_EQ(Run(args), 0) << err;
    EXPECT_NE(out.find("Level 1 is ready"), std::string::npos) << out;
    EXPECT_NE(out.find("You tap the start screen."), std::string::npos) << out;
    EXPECT_NE(out.find("The run of level 1 begins"), std::string::npos) << out;
}

// A kill at any moment while the game saves leaves the old or the new settings file, never a torn one.
// Every press of the button advances the level, which stores the new number and reloads the scene.
TEST_F(RunnerTest, KillDuringSavesNeverLeavesAnUnreadableSettingsFile) {
    std::string script;
    // Presses fall at 0, 0.05 and so on up to 19.95 s, which fills the 20 seconds the run is
    // given.
    for (int i = 0; i < 400; ++i) script += std::to_string(0.05 * i) + " button Retry\n";
    fs::path input = Write("kill.txt", script);
    std::string scene = R"({"objects": [
        {"name": "GameController", "components": [{"type": "GameController"}]},
        {"name": "UI", "components": [{"type": "UIManager"}]},
        {"name": "Retry", "components": [{"type": "Button", "onClick": [{"target": "GameController", "component": "GameController", "method": "GoToNextLevel"}]}]},
        {"name": "LevelManager", "components": [{"type": "LevelManager", "_Levels": ["LevelManager/L1"]}],
         "children": [{"name": "L1", "active": false, "components": [{"type": "LevelDetailScript", "_FinishLine": "LevelManager/L1/F"}],
                       "children": [{"name": "F", "position": [0, 0, 10]}]}]}]})";
    Write("content/scenes/Game.json", scene);
    // A fixed seed repeats the same waits on each test run, though where in a save the kill lands
    // still depends on the machine.
    std::mt19937 rng(7);
    // The data folder is not emptied between rounds, so each later round starts from whatever the
    // last kill left behind.
    for (int round = 0; round < 12; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string data = (dir / "data").string(), content = (dir / "content").string();
            execl(FLIPCROWD_BINARY, FLIPCROWD_BINARY, "--headless", "--data-dir", data.c_str(), "--content",
                  content.c_str(), "--input", input.c_str(), "--seconds", "20", "--fps", "1000", (char*)nullptr);
            // Reached only if execl fails. _exit ends the child at once, so it neither carries on
            // with the tests nor runs the parent's exit handlers.
            _exit(127);
        }
        // Waits between 20 and 219 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 200));
        kill(pid, SIGKILL);
        // Reaps the child, so it is surely gone before the file is read and the next round starts.
        waitpid(pid, nullptr, 0);
        fs::path file = dir / "data/settings.json";
        // A kill before the first save leaves no file, which is a fair outcome.
        if (!fs::exists(file)) continue;
        // With exceptions turned off, a torn file gives a discarded value, which is not an object
        // and fails the next check.
        json parsed = json::parse(Read(file), nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << "round " << round << ": " << Read(file);
        for (auto& [key, value] : parsed.items()) EXPECT_TRUE(value.is_number_integer()) << key;
    }
    // Guards against an empty pass: without a file, each round would have skipped its checks.
    EXPECT_TRUE(fs::exists(dir / "data/settings.json"));
}

TEST(InputScript, ParsesEveryCommandInTimeOrder) {
    std::string error;
    // The quit at 2 s is written first and must come out last. The comment and the blank line
    // yield nothing, so seven lines make five commands.
    auto commands = app::ParseInputScript(
        "# demo\n2 quit\n0.5 tap\n\n1 swipe up\n1.5 key left\n1.7 button Retry Button\n", "s.txt", error);
    ASSERT_TRUE(commands) << error;
    ASSERT_EQ(commands->size(), 5u);
    EXPECT_EQ((*commands)[0].kind, app::ScriptCommand::Kind::Tap);
    EXPECT_EQ((*commands)[1].argument, "up");
    EXPECT_EQ((*commands)[2].kind, app::ScriptCommand::Kind::Key);
    // The argument runs to the end of the line, so object names may hold spaces.
    EXPECT_EQ((*commands)[3].argument, "Retry Button");
    EXPECT_EQ((*commands)[4].kind, app::ScriptCommand::Kind::Quit);
    // The C library's strtod would accept nan, inf, 0x1p1 and +1 as numbers, so the script's rule
    // for times is stricter than that.
    for (const char* bad : {"1 swipe sideways\n", "-1 tap\n", "1 tap now\n", "1\n", "1 button\n", "nan tap\n",
                            "inf tap\n", "0x1p1 tap\n", "1,5 tap\n", "+1 tap\n"})
        EXPECT_FALSE(app::ParseInputScript(bad, "s.txt", error)) << bad;
}

}  // namespace
