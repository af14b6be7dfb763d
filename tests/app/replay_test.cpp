// Replays: a recorded run of each shipped level's winning script plays back, from another data folder, to
// the same trace byte for byte; bad, cut-short and clashing replays are refused with a usage error.
#include "app/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, and Flipcrowd runs the game in it, so a test passes data between
// runs as files: one run records and traces, the next replays, and the test compares what both
// left behind. Only the latest run's output is kept in `out`, so its messages must be checked
// before the next call.
class ReplayRun : public ::testing::Test {
protected:
    // Runs the game binary; both of its streams are kept in `out`. Returns its exit status.
    int Flipcrowd(const std::vector<std::string>& args) {
        // The binary runs as a separate process, so two runs share nothing in memory; a replay can
        // match its recording only through the files and flags it is given.
        const testsupport::Exit exit = run.Run(args);
        out = exit.Output();
        return exit.code;
    }
    std::string Path(const char* name) const { return (run / name).string(); }
    std::string Read(const char* name) const { return run.Read(name); }
    testsupport::RunFolder run{"replay"};
    std::string out;
};

// Each pass records a run in folder a, replays it against folder b and compares the two traces,
// then loads the recording itself to see what it stored. The file names are reused from level to
// level, so both settings files are written anew at the start of a pass.
TEST_F(ReplayRun, EachShippedLevelsWinningRunReplaysToTheSameTraceWhateverTheReplaysDataFolderHolds) {
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        run.WriteSettings({{"Level", level}, {"Tutorial", 1}}, "a");
        // The replay's own folder holds another level, money and no tutorial: none of it may count.
        const std::string theirs = R"({"Level": 3, "Money": 999, "Tutorial": 0})";
        // Written as raw text rather than from a map, so the check after the replay can compare
        // the file byte for byte and notice even a rewrite that kept the values.
        run.WriteSettingsText(theirs, "b");
        const std::string script = testsupport::DemoScript("win-level-" + std::to_string(level) + ".input").string();
        // No --seed: the recording picks one and writes it down.
        ASSERT_EQ(Flipcrowd({"--headless", "--data-dir", Path("a"), "--input", script, "--record", Path("rec"),
                             "--trace", Path("t1"), "--seconds", "90"}),
                  0)
            << out;
        // Read before the replay and checked for a completed level first: two equal traces of a
        // run that stalled early would otherwise pass and prove little.
        const std::string recorded = Read("t1");
        ASSERT_NE(recorded.find(R"("state":"Completed")"), std::string::npos) << "the winning script did not win";
        ASSERT_EQ(Flipcrowd({"--data-dir", Path("b"), "--replay", Path("rec"), "--trace", Path("t2")}), 0) << out;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole traces on a
        // mismatch.
        EXPECT_TRUE(recorded == Read("t2")) << "the replayed trace differs";
        // A replay leaves the player's folder as it was: the settings stay untouched and no
        // analytics file appears.
        EXPECT_EQ(Read("b/settings.json"), theirs);
        EXPECT_FALSE(fs::exists(run / "b/analytics.jsonl"));

        std::string error;
        auto replay = app::LoadReplay(Path("rec"), error);
        ASSERT_TRUE(replay) << error;
        // The recording holds just the two settings folder a was given, so a replay can start from
        // them instead of from its own folder's.
        EXPECT_EQ(replay->settings, (std::map<std::string, int>{{"Level", level}, {"Tutorial", 1}}));
        // The replay run got no --seconds: its length comes from the recording, here 90 s at 60
        // frames a second, 5400 frames.
        EXPECT_EQ(replay->frames, 90 * 60);
        EXPECT_FALSE(replay->events.empty());
    }
}

// The script mixes a tap, a refused button, a key, a swipe and a quit, so several kinds of input
// must come through the recording, not just the touches of a winning run.
TEST_F(ReplayRun, ButtonPressesRefusalsAndQuitReplayAsRecorded) {
    // A press the screen refuses is traced with its script line, and the quit ends both runs on one frame.
    run.WriteInput("0.5 tap\n1 button NoSuchButton\n1.2 key left\n2 swipe up\n3 quit\n", "in");
    ASSERT_EQ(Flipcrowd({"--headless", "--data-dir", Path("a"), "--input", Path("in"), "--seed", "5", "--record",
                         Path("rec"), "--trace", Path("t1"), "--seconds", "10"}),
              0)
        << out;
    ASSERT_EQ(Flipcrowd({"--data-dir", Path("b"), "--replay", Path("rec"), "--trace", Path("t2")}), 0) << out;
    const std::string recorded = Read("t1");
    EXPECT_NE(recorded.find(R"("ev":"button-refused")"), std::string::npos);
    EXPECT_TRUE(recorded == Read("t2"));
    std::string error;
    auto replay = app::LoadReplay(Path("rec"), error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->seed, 5u);
    // The quit at 3 s ends the run after 3 * 60 = 180 frames, well before the 600 that --seconds
    // 10 would allow.
    EXPECT_EQ(replay->frames, 180);
    ASSERT_FALSE(replay->events.empty());
    EXPECT_EQ(replay->events.back().kind, app::ReplayEvent::Kind::Quit);
    // The quit is stamped with the frame that would have come next, so its number is one past the
    // frame count. A reader that demanded event frames no greater than the count would refuse this
    // recording.
    EXPECT_EQ(replay->events.back().frame, 181);
}

// A valid recording is made first, so the refusals that follow come from the clash of flags and
// not from a missing or broken replay.
TEST_F(ReplayRun, FlagsThatWouldMakeAnotherRunAreUsageErrors) {
    run.WriteInput("0.5 tap\n", "in");
    ASSERT_EQ(Flipcrowd({"--headless", "--data-dir", Path("a"), "--input", Path("in"), "--record", Path("rec"),
                         "--seconds", "1"}),
              0)
        << out;
    // Each of these would change the input, seed, frame rate or scene the recording already fixes,
    // or start a second recording. They are tried one at a time, so one refusal cannot hide
    // another flag being let through.
    const std::vector<std::vector<std::string>> extras = {
        {"--input", Path("in")}, {"--record", Path("rec2")}, {"--seed", "3"}, {"--fps", "30"}, {"--scene", "Game"}};
    for (const std::vector<std::string>& extra : extras) {
        SCOPED_TRACE(extra.front());
        std::vector<std::string> args = {"--replay", Path("rec")};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(Flipcrowd(args), 2);
        EXPECT_NE(out.find("--replay cannot go with"), std::string::npos) << out;
    }
    // The refusal has to come before any output file is opened.
    EXPECT_FALSE(fs::exists(run / "rec2"));
    EXPECT_EQ(Flipcrowd({"--record", Path("rec2")}), 2);
    EXPECT_NE(out.find("add --headless"), std::string::npos);
    // A bad file: its line in the message, a usage-error status.
    run.Write("bad", Read("rec").substr(0, Read("rec").rfind("{\"ev\":\"end\"")));
    // The cut starts at the last end line, so the lines before it are still whole JSON and the
    // only fault left is the missing end. Exit status 2 is the same one the clashing flags give.
    EXPECT_EQ(Flipcrowd({"--replay", Path("bad")}), 2);
    EXPECT_NE(out.find("the end line is missing"), std::string::npos) << out;
}

TEST(ReplayFile, WritesAndReadsBackEveryEventExactly) {
    app::Replay r;
    // Above 2147483647, the largest signed 32-bit value, yet within unsigned range: a seed passed
    // through a signed int would come back changed.
    r.seed = 4000000000u;
    r.fps = 30;
    r.seconds = 2.5;
    r.width = 1080;
    r.height = 1920;
    r.platform = "android";
    r.settings = {{"Level", 2}, {"Money", -7}};
    r.checks = true;
    // Builds touch and key events with the frame left at its default; the loop below sets the
    // frames.
    auto input = [](platform::InputEvent::Kind kind, glm::vec2 at, platform::Key key = platform::Key::Up) {
        app::ReplayEvent e;
        e.input = {kind, at, key};
        return e;
    };
    // A third has no exact binary or short decimal form, and the next event's 1e-7 is lost by
    // fixed six-digit printing, so these positions come back equal only if enough digits are
    // written.
    r.events.push_back(input(platform::InputEvent::Kind::TouchDown, {0.1f, 1.0f / 3.0f}));
    r.events.push_back(input(platform::InputEvent::Kind::TouchMove, {539.99994f, 1e-7f}));
    r.events.push_back(input(platform::InputEvent::Kind::TouchUp, {-3.5f, 960.0f}));
    r.events.push_back(input(platform::InputEvent::Kind::KeyDown, {}, platform::Key::Space));
    r.events.push_back(input(platform::InputEvent::Kind::KeyUp, {}, platform::Key::Escape));
    // Gives frames 1, 1, 2, 2, 3: several events may share a frame, and their order within it must
    // survive.
    for (size_t i = 0; i < r.events.size(); ++i) r.events[i].frame = static_cast<long>(1 + i / 2);
    // The quotes in the object name must be escaped in the JSON and unescaped on reading.
    r.events.push_back({7, app::ReplayEvent::Kind::Button, {}, "Menu Button \"2\"", 12});
    // Frame 9 with 8 frames played: a quit one past the end is accepted.
    r.events.push_back({9, app::ReplayEvent::Kind::Quit, {}, "", 0});
    r.frames = 8;

    std::string error;
    auto back = app::ParseReplay(app::WriteReplay(r), "r", error);
    ASSERT_TRUE(back) << error;
    // Comparing the written text also covers the fields not checked one by one below, such as the
    // frame rate and the screen size.
    EXPECT_EQ(app::WriteReplay(*back), app::WriteReplay(r));
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_EQ(back->platform, "android");
    EXPECT_EQ(back->settings, r.settings);
    EXPECT_TRUE(back->checks);
    // An assertion, because the loop below indexes both lists by the same number.
    ASSERT_EQ(back->events.size(), r.events.size());
    for (size_t i = 0; i < r.events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->events[i].frame, r.events[i].frame);
        EXPECT_EQ(back->events[i].kind, r.events[i].kind);
        EXPECT_EQ(back->events[i].input.kind, r.events[i].input.kind);
        EXPECT_EQ(back->events[i].input.position, r.events[i].input.position);  // exactly, not nearly
        EXPECT_EQ(back->events[i].input.key, r.events[i].input.key);
        EXPECT_EQ(back->events[i].object, r.events[i].object);
        EXPECT_EQ(back->events[i].line, r.events[i].line);
    }
}

// A recording an older build wrote (every kind of event but a quit) reads and writes back to the same
// bytes, so the names of events and keys never drift from the files already kept.
TEST(ReplayFile, AKeptRecordingWritesBackByteForByte) {
    const fs::path kept = fs::path(FLIPCROWD_TEST_DATA) / "replays" / "soak-3-run-14.replay";
    const std::string text = testsupport::ReadFile(kept);
    // Stops here with the path if nothing was read, rather than reporting a parse error on empty
    // text.
    ASSERT_FALSE(text.empty()) << kept;
    std::string error;
    auto back = app::ParseReplay(text, kept.string(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(app::WriteReplay(*back), text);
}

TEST(ReplayFile, BadAndCutShortFilesNameTheirLine) {
    // A sound header and end line, shared by the cases whose fault lies elsewhere; 60 frames fit 1
    // s at 60 a second.
    const std::string header =
        R"({"format":"flipcrowd-replay","version":1,"seed":1,"fps":60,"seconds":1,"screen":[540,960],)"
        R"("scene":"","content":"","platform":"","settings":{"Level":1}})";
    const std::string end = R"({"ev":"end","frames":60})";
    struct Case {
        std::string text;
        std::string where;  // "r:<line>:"
        std::string what;
    };
    // The line blamed is where the fault shows. Frame 3 followed by frame 2 is reported at the
    // second event, r:3, while an event at frame 90 against 60 frames is reported at the end line.
    // The version 2 header lacks the other fields too, so the version has to be checked before
    // them.
    const Case cases[] = {
        {"", "r:1:", "empty"},
        {"# a script, not a replay\n", "r:1:", "not a JSON line"},
        {R"({"format":"other","version":1})"
         "\n",
         "r:1:", "not a flipcrowd replay"},
        {R"({"format":"flipcrowd-replay","version":2})"
         "\n" +
             end + "\n",
         "r:1:", "version 2 is not known"},
        {header.substr(0, header.find(R"("seed")")) +
             R"("fps":60,"seconds":1,"screen":[540,960],"scene":"",)"
             R"("content":"","platform":"","settings":{}})"
             "\n" +
             end + "\n",
         "r:1:", "'seed' is missing"},
        {R"({"format":"flipcrowd-replay","version":1,"seed":-1,"fps":60,"seconds":1,"screen":[540,960],)"
         R"("scene":"","content":"","platform":"","settings":{}})"
         "\n" +
             end + "\n",
         "r:1:", "'seed' must be a whole number"},
        {R"({"format":"flipcrowd-replay","version":1,"seed":1,"fps":60,"seconds":1,"screen":[540,960],)"
         R"("scene":"","content":"","platform":"","settings":{"Level":1.5}})"
         "\n" +
             end + "\n",
         "r:1:", "the setting 'Level' must be a 32-bit whole number"},
        {header + "\n" +
             R"({"frame":3,"ev":"down","x":1,"y":2})"
             "\n" +
             R"({"frame":2,"ev":"up","x":1,"y":2})"
             "\n" +
             end + "\n",
         "r:3:", "events must be in frame order"},
        {header + "\n" +
             R"({"frame":3,"ev":"pinch"})"
             "\n" +
             end + "\n",
         "r:2:", "unknown event 'pinch'"},
        {header + "\n" +
             R"({"frame":3,"ev":"down","x":"left","y":2})"
             "\n" +
             end + "\n",
         "r:2:", "'x' must be a number"},
        {header + "\n" +
             R"({"frame":0,"ev":"quit"})"
             "\n" +
             end + "\n",
         "r:2:", "'frame' must be a whole number"},
        {header + "\n" +
             R"({"frame":3,"ev":"key-down","key":"enter"})"
             "\n" +
             end + "\n",
         "r:2:", "unknown key 'enter'"},
        {header + "\n" +
             R"({"frame":3,"ev":"button","object":""})"
             "\n" +
             end + "\n",
         "r:2:", "'line' is missing"},
        {header + "\n" +
             R"({"frame":90,"ev":"down","x":1,"y":2})"
             "\n" +
             end + "\n",
         "r:3:", "before its last event"},
        {header + "\n" + R"({"frame":3,"ev":"down","x":1,)", "r:2:", "not a JSON line"},
        {header + "\n" +
             R"({"frame":3,"ev":"down","x":1,"y":2})"
             "\n",
         "r:3:", "the end line is missing"},
        {header + "\n" + end + "\n" +
             R"({"frame":3,"ev":"quit"})"
             "\n",
         "r:3:", "nothing may follow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(app::ParseReplay(c.text, "r", error));
        // rfind from position 0 can match only at the start, so this tests that the message begins
        // with the file name and line.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
    std::string error;
    // The sound header and end are accepted, even with a blank line between them, so the refusals
    // above come from each case's own fault.
    EXPECT_TRUE(app::ParseReplay(header + "\n\n" + end + "\n", "r", error)) << error;
}

}  // namespace

namespace {

// A random player's run on level 12: a jump up toward a slab starts just before a boulder reaches the
// crowd, and the boulder's count-down holds the runner short of the slab while the jump ends. The body
// must fall back to the ground there, not hang upside down under a slab that is not above it (the
// replay's own checks stop the run with an error if it does).
TEST_F(ReplayRun, AJumpEndingWhileABoulderHoldsTheRunnerShortOfItsSlabFallsBackToTheGround) {
    const fs::path kept = fs::path(FLIPCROWD_TEST_DATA) / "replays" / "held-jump-level-12.replay";
    ASSERT_EQ(Flipcrowd({"--headless", "--replay", kept.string(), "--trace", Path("trace.jsonl")}), 0) << out;
    const std::vector<nlohmann::json> trace = run.Trace("trace.jsonl");
    // -1 means not seen yet; trace times start at 0 or later.
    double jumped = -1, held = -1, fell = -1;
    for (const auto& e : trace) {
        const std::string ev = e.value("ev", "");
        // One pass finds the three events in order, each counting only once the one before it was
        // found. Up-jumps at 11 s or earlier are passed over, so a jump at 9 s would not start the
        // chain.
        if (ev == "switch" && e.value("kind", "") == "jump_up" && jumped < 0 && e.value("t", 0.0) > 11.0) jumped = e["t"];
        if (ev == "boulder" && e.value("phase", "") == "start" && jumped >= 0 && held < 0) held = e["t"];
        if (ev == "switch" && e.value("kind", "") == "drop_down" && held >= 0 && fell < 0) fell = e["t"];
    }
    // Also covers the jump, since `held` is set only after `jumped`.
    ASSERT_GE(held, 0.0) << "the boulder no longer meets the jump: the replay has drifted from level 12";
    ASSERT_GE(fell, 0.0);
    EXPECT_LT(fell - held, 1.0);  // within the hold, right after the jump ends
}

}  // namespace
