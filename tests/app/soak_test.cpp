// The soak: its checker catches each broken invariant on a small world, a short soak over the shipped
// levels is clean, and a run saved from the middle of a soak replays in a fresh process to the trace it
// had inside the soak (so nothing one run leaves behind reaches the next).
#include "app/soak.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/replay.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/register_components.h"
#include "game/runner/marker_manager.h"
#include "platform/runtime/engine.h"
#include "platform/services/settings.h"
#include "platform/tween/tween.h"
#include "platform/ui/text.h"

namespace {

namespace fs = std::filesystem;
using app::InvariantChecker;
using nlohmann::ordered_json;

// A runner with a crowd of three and its count label, in a bare engine with a memory-only store.
class CheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::RegisterComponents();
        platform::Settings::Install(&settings);
        engine = std::make_unique<platform::Engine>();
        platform::Scene& scene = engine->activeScene();
        player = scene.CreateObject("Runner")->AddComponent<game::PlayerController>();
        for (const char* name : {"MainChar", "Ally_1", "Ally_2"}) {
            platform::GameObject* o = scene.CreateObject(name);
            o->AddComponent<game::MarkerManager>();
            members.push_back(o->AddComponent<game::AllyCharController>());
        }
        label = scene.CreateObject("Count")->AddComponent<platform::Text>();
        player->playerCount = label;
        player->allyChars.assign(members.begin(), members.end());
        label->text = "3";
    }
    void TearDown() override {
        engine.reset();
        platform::Settings::Install(nullptr);
    }
    static ordered_json Line(const std::string& ev, ordered_json fields = ordered_json::object()) {
        fields["ev"] = ev;
        return fields;
    }

    platform::SettingsStore settings;
    std::unique_ptr<platform::Engine> engine;
    game::PlayerController* player = nullptr;
    std::vector<game::AllyCharController*> members;
    platform::Text* label = nullptr;
};

TEST_F(CheckerTest, ACleanCrowdPassesAndEachFaultIsNamed) {
    InvariantChecker checker;
    EXPECT_EQ(checker.AfterFrame(), "");

    // A member listed twice.
    player->allyChars.emplace_back(members[1]);
    EXPECT_NE(InvariantChecker::CheckRoster(*player).find("roster: Ally_1 is in the crowd twice"), std::string::npos)
        << InvariantChecker::CheckRoster(*player);
    EXPECT_NE(checker.AfterFrame().find("roster"), std::string::npos);
    // The first fault stays the run's fault.
    settings.SetInt("Money", -1);
    EXPECT_NE(checker.AfterFrame().find("roster"), std::string::npos);
    settings.SetInt("Money", 0);
    player->allyChars.pop_back();

    // The count label: off by one, or not a number, is a fault; while it counts, or with no crowd, it is not.
    for (const std::string text : {"2", "4", "", "3 "}) {
        SCOPED_TRACE(text);
        label->text = text;
        EXPECT_NE(InvariantChecker::CheckCountLabel(*player).find("count label"), std::string::npos);
    }
    label->text = "2";
    platform::Tweens::Count(
        2, 3, 0.2f, [](int) {}, label);
    EXPECT_EQ(InvariantChecker::CheckCountLabel(*player), "");
    platform::Tweens::Kill(label);
    EXPECT_NE(InvariantChecker::CheckCountLabel(*player), "");
    player->allyChars.clear();
    EXPECT_EQ(InvariantChecker::CheckCountLabel(*player), "");

    // The balance.
    EXPECT_EQ(InvariantChecker::CheckBalance(), "");
    settings.SetInt("Money", -1);
    EXPECT_EQ(InvariantChecker::CheckBalance(), "balance: the stored Money is -1");

    // The trails, full ones included.
    game::MarkerManager* trail = members[0]->GetComponent<game::MarkerManager>();
    for (int i = 0; i < 1000; ++i) trail->UpdateMarkerList();
    EXPECT_EQ(InvariantChecker::CheckTrails(engine->activeScene()), "");
}

TEST_F(CheckerTest, SessionStateMovesOnlyAlongTheSessionsTransitions) {
    struct Case {
        std::vector<std::string> moves;  // state names; "scene" for a scene load
        std::string fault;               // empty: allowed
    };
    const Case cases[] = {
        {{"Gameplay", "Completed"}, ""},
        {{"Gameplay", "Failed"}, ""},
        {{"Gameplay", "Completed", "Failed", "Completed"}, ""},  // failing during the completion routine and after
        {{"Gameplay", "Failed", "scene", "Gameplay"}, ""},       // a reload starts again at Idle
        {{"Gameplay", "Idle"}, "moved from Gameplay to Idle"},
        {{"Gameplay", "Completed", "Gameplay"}, "moved from Completed to Gameplay"},
        {{"Gameplay", "Gameplay"}, "moved from Gameplay to Gameplay"},
        {{"Completed"}, "moved from Idle to Completed"},
        {{"Gameplay", "Failed", "scene", "Failed"}, "moved from Idle to Failed"},
        {{"Paused"}, "unknown state 'Paused'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.moves));
        InvariantChecker checker;
        for (const std::string& move : c.moves)
            checker.OnTrace(move == "scene" ? Line("scene", {{"name", "Game"}}) : Line("state", {{"state", move}}));
        EXPECT_EQ(checker.fault().empty(), c.fault.empty()) << checker.fault();
        EXPECT_NE(checker.fault().find(c.fault), std::string::npos) << checker.fault();
    }

    // The session's own field, set past its setter.
    game::GameController* session = engine->activeScene().CreateObject("Session")->AddComponent<game::GameController>();
    InvariantChecker checker;
    EXPECT_EQ(checker.AfterFrame(), "");
    session->state = game::GameState::Failed;
    EXPECT_EQ(checker.AfterFrame(), "session state: the session holds Failed but its last move was to Idle");
}

TEST_F(CheckerTest, AnErrorInTheLogIsAFaultAndAWarningIsNot) {
    InvariantChecker checker;
    checker.OnTrace(Line("log", {{"level", "warning"}, {"msg", "a pose"}}));
    EXPECT_EQ(checker.fault(), "");
    checker.OnTrace(Line("log", {{"level", "error"}, {"msg", "no finish line"}}));
    EXPECT_EQ(checker.fault(), "error logged: no finish line");
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Flipcrowd(const std::string& args, const fs::path& out) {
    const std::string cmd = std::string("'") + FLIPCROWD_BINARY + "' " + args + " >'" + out.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SoakRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("flipcrowd-soak-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return "'" + (dir / name).string() + "'"; }
    fs::path dir;
};

TEST_F(SoakRun, AShortSoakIsCleanAndItsLastRunReplaysAloneToTheSameTrace) {
    // Sanitizer builds run slower; a dozen runs still play every level several times, guided or not.
    const int runs = 15;
    const int last = runs - 1;
    ASSERT_EQ(Flipcrowd("soak --runs " + std::to_string(runs) + " --seed 3 --keep-run " + std::to_string(last) +
                            " --out " + Path("out"),
                        dir / "log"),
              0)
        << Read(dir / "log");
    const std::string log = Read(dir / "log");
    EXPECT_NE(log.find("soak: all 15 runs clean"), std::string::npos) << log;
    EXPECT_NE(log.find("soak: 15/15 runs"), std::string::npos) << log;
    EXPECT_NE(log.find("levels 1:5 2:5 3:5"), std::string::npos) << log;

    const fs::path kept = dir / "out" / ("soak-3-run-" + std::to_string(last));
    ASSERT_EQ(Flipcrowd("--headless --replay '" + kept.string() + ".replay' --trace " + Path("replayed"), dir / "log"),
              0)
        << Read(dir / "log");
    const std::string inSoak = Read(kept.string() + ".trace");
    EXPECT_FALSE(inSoak.empty());
    EXPECT_TRUE(inSoak == Read(dir / "replayed")) << "the run replays differently on its own";
}

TEST_F(SoakRun, ASavedRunReplaysWithItsChecksAndStopsAtTheBrokenFrame) {
    // What the soak saves when a run breaks something: a replay with checks on. Started from a stored
    // balance below zero, it breaks at the first frame.
    app::Replay r;
    r.seed = 1;
    r.seconds = 2;
    r.frames = 120;
    r.settings = {{"Level", 1}, {"Money", -5}};
    r.checks = true;
    std::string error;
    ASSERT_TRUE(app::SaveReplay((dir / "broken.replay").string(), r, error)) << error;
    EXPECT_EQ(Flipcrowd("--headless --replay " + Path("broken.replay") + " --trace " + Path("t"), dir / "log"), 1);
    EXPECT_NE(Read(dir / "log").find("frame 1: balance: the stored Money is -5"), std::string::npos)
        << Read(dir / "log");
}

TEST_F(SoakRun, BadFlagsAreUsageErrors) {
    for (const std::string args : {"--runs 0", "--level 4", "--max-seconds 0", "--runs", "--color blue"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Flipcrowd("soak " + args + " --out " + Path("out"), dir / "log"), 2);
        EXPECT_NE(Read(dir / "log").find("flipcrowd soak:"), std::string::npos) << Read(dir / "log");
    }
}

}  // namespace
